// The plug-in core with scripts whose compiles take their time: its patch
// plays meanwhile, the script's module joins once it has compiled, and
// closing the plug-in never waits for a compile.

#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "kel_testing/children.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "rovivev/manifest.hpp"
#include "support/fx_chain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::rooted_at;
using faust_host::testing::stub;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

// Plays one block of the main input at 0.5; gives the main output's last sample.
float play_block(kelplugin::Kelvane& plugin, kelplugin::KelParams& params) {
    constexpr std::size_t frames = 128;
    std::vector<float> in(frames, 0.5f), left(frames), right(frames);
    const std::array<const float*, 2> ins{in.data(), in.data()};
    const std::array<float*, 2> outs{left.data(), right.data()};
    kelplugin::Block block;
    block.inputs = ins;
    block.outputs = outs;
    block.frames = frames;
    plugin.process(params, block);
    return left.back();
}

bool mentions(const std::vector<std::string>& warnings, std::string_view what) {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(what) != std::string::npos; });
}

TEST(WorkerWithScripts, APatchPlaysWhileItsScriptCompilesAndClosingNeverWaits) {
    ASSERT_TRUE(stub().faust);
    TempFolder data, gates;
    const fs::path gate = gates.path() / "open";
    // The stand-in names every program it compiles faust/Stub.
    data.write("modules/Gated.dsp", in_mode(0) + "// gate=" + gate.string() + "\n");
    ASSERT_EQ(::setenv("KELVANE_DATA_DIR", data.path().c_str(), 1), 0);

    auto host =
        std::make_unique<Host>([] { return libfaust::Faust::load(rooted_at(stub().root.path())); },
                               [](std::string_view) { return std::nullopt; });
    kelplugin::ModuleHosts& hosts = kelplugin::module_hosts();
    hosts.faust_refresh = [&](const fs::path& modules) { host->refresh(modules); };
    hosts.faust_hashes = [&] { return host->script_hashes(); };

    // The host's input through the script to the output.
    kelplugin::KelParams params;
    const std::string text = rovivev::testkit::fx_chain("faust/Stub", {1.0f}).to_json();
    params.shared()->file.value =
        kelplugin::PatchFile{"", std::vector<std::uint8_t>(text.begin(), text.end())};
    kelplugin::LOOKED = false;
    auto plugin = kelplugin::Kelvane::init(params, nullptr);
    plugin->reset(params, 48000.0, 128);

    // The first engine comes while the script compiles, without its module.
    ASSERT_TRUE(kel_testing::wait_until([&] {
        play_block(*plugin, params);
        return plugin->playing() != nullptr;
    }));
    // The compile waits at its gate meanwhile.
    ASSERT_TRUE(kel_testing::wait_until([&] { return fs::exists(gate.string() + ".compiles"); }));
    EXPECT_TRUE(host->compiling());
    {
        std::lock_guard lock(params.shared()->info.lock);
        EXPECT_TRUE(mentions(params.shared()->info.value.warnings, "faust/Stub"));
    }
    EXPECT_EQ(play_block(*plugin, params), 0.0f);

    // Once compiled, its module joins the playing patch.
    std::ofstream(gate) << "";
    EXPECT_TRUE(kel_testing::wait_until([&] { return play_block(*plugin, params) > 0.1f; }));
    {
        std::lock_guard lock(params.shared()->info.lock);
        EXPECT_FALSE(mentions(params.shared()->info.value.warnings, "faust/Stub"));
    }

    // A script whose compile never ends: closing the plug-in doesn't wait
    // for it.
    data.write("modules/Spin.dsp", in_mode(10));
    ASSERT_TRUE(kel_testing::wait_until(
        [&] { return !kel_testing::children_named("kel_faust_compile").empty(); }));
    auto closed = std::async(std::launch::async, [&] { plugin.reset(); });
    EXPECT_TRUE(kel_testing::wait_until([&] {
        return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    })) << "closing the plug-in waits for a compile";
    closed.wait();

    // Ending the scanner ends the compile.
    hosts.faust_refresh = nullptr;
    hosts.faust_hashes = nullptr;
    host->refresh(gates.path());
    host.reset();
    EXPECT_TRUE(kel_testing::wait_until(
        [] { return kel_testing::children_named("kel_faust_compile").empty(); }));
    ::unsetenv("KELVANE_DATA_DIR");
}

} // namespace
