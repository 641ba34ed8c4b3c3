// The plug-in core with scripts whose compiles take their time: its patch
// plays meanwhile, the script's module joins once it has compiled, and
// closing the plug-in never waits for a compile.

#include "plugin_hooks.hpp"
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
#include <set>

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

// The plug-in core over a scanner of its own with the stand-in libfaust, the
// data folder `data`, playing the host's input through faust/Stub into the
// output.
struct Scripted {
    TempFolder data, gates;
    fs::path gate = gates.path() / "open";
    std::unique_ptr<Host> host;
    kelplugin::KelParams params;
    std::unique_ptr<kelplugin::Kelvane> plugin;

    Scripted() {
        host = std::make_unique<Host>(
            [] { return libfaust::Faust::load(rooted_at(stub().root.path())); },
            [](std::string_view) { return std::nullopt; });
        faust_host::testing::hook_up(*host);
        ::setenv("KELVANE_DATA_DIR", data.path().c_str(), 1);
    }
    ~Scripted() {
        plugin.reset();
        kelplugin::module_hosts() = {};
        host->refresh(gates.path() / "none");
        host.reset();
        ::unsetenv("KELVANE_DATA_DIR");
    }

    // A script of the modules folder that waits at the gate while it compiles.
    void gated(const std::string& file, const std::string& name) {
        data.write("modules/" + file, "declare name \"" + name + "\";\n" + in_mode(0) +
                                          "// gate=" + gate.string() + "\n");
    }

    void start() {
        const std::string text = rovivev::testkit::fx_chain("faust/Stub", {1.0f}).to_json();
        params.shared()->file.value =
            kelplugin::PatchFile{"", std::vector<std::uint8_t>(text.begin(), text.end())};
        kelplugin::LOOKED = false;
        plugin = kelplugin::Kelvane::init(params, nullptr);
        plugin->reset(params, 48000.0, 128);
    }
    float play() { return play_block(*plugin, params); }
};

TEST(WorkerWithScripts, APatchPlaysWhileItsScriptCompilesAndClosingNeverWaits) {
    ASSERT_TRUE(stub().faust);
    {
        Scripted s;
        // The stand-in names every program it compiles faust/Stub.
        s.gated("Gated.dsp", "Stub");
        s.start();

        // The first engine comes while the script compiles, without its module.
        ASSERT_TRUE(kel_testing::wait_until([&] {
            s.play();
            return s.plugin->playing() != nullptr;
        }));
        // The compile waits at its gate meanwhile.
        ASSERT_TRUE(
            kel_testing::wait_until([&] { return fs::exists(s.gate.string() + ".compiles"); }));
        EXPECT_TRUE(s.host->compiling());
        {
            std::lock_guard lock(s.params.shared()->info.lock);
            EXPECT_TRUE(mentions(s.params.shared()->info.value.warnings, "faust/Stub"));
        }
        EXPECT_EQ(s.play(), 0.0f);

        // Once compiled, its module joins the playing patch.
        std::ofstream(s.gate) << "";
        EXPECT_TRUE(kel_testing::wait_until([&] { return s.play() > 0.1f; }));
        {
            std::lock_guard lock(s.params.shared()->info.lock);
            EXPECT_FALSE(mentions(s.params.shared()->info.value.warnings, "faust/Stub"));
        }

        // A script whose compile never ends: closing the plug-in doesn't wait
        // for it.
        s.data.write("modules/Spin.dsp", in_mode(10));
        ASSERT_TRUE(kel_testing::wait_until(
            [&] { return !kel_testing::children_named("kel_faust_compile").empty(); }));
        auto closed = std::async(std::launch::async, [&] { s.plugin.reset(); });
        EXPECT_TRUE(kel_testing::wait_until([&] {
            return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        })) << "closing the plug-in waits for a compile";
        closed.wait();
    }
    // Ending the scanner ends the compile.
    EXPECT_TRUE(kel_testing::wait_until(
        [] { return kel_testing::children_named("kel_faust_compile").empty(); }));
}

// Three slow scripts compile at the start, and the patch plays a fourth: the
// patch's script compiles first and sounds while the slow ones still run.
TEST(WorkerWithScripts, ThePlayingPatchsScriptsCompileFirst) {
    ASSERT_TRUE(stub().faust);
    {
        Scripted s;
        for (const char* name : {"A1", "A2", "A3"})
            s.gated(std::string(name) + ".dsp", name);
        // Last in the folder's order.
        s.data.write("modules/Good.dsp", "declare name \"Stub\";\n" + in_mode(0));
        s.start();
        EXPECT_TRUE(kel_testing::wait_until([&] { return s.play() > 0.1f; }))
            << "the patch's script waited for the others";
        EXPECT_TRUE(s.host->compiling());
        EXPECT_FALSE(fs::exists(s.gate));
    }
    // Ending the scanner ends the compiles.
    EXPECT_TRUE(kel_testing::wait_until(
        [] { return kel_testing::children_named("kel_faust_compile").empty(); }));
}

} // namespace
