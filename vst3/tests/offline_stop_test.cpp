// An offline render whose first block waits for a script that never finishes
// compiling: the host's stop (it stops processing, deactivates the plug-in
// or removes it, each on the host's own thread while the audio thread waits)
// ends the block at once.
#include "kel_testing/children.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "raw_processing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>

namespace {

using namespace kel_vst3_test;

struct Stop {
    const char* what;
    std::function<void(IComponent&, IAudioProcessor&)> act;
};

void PrintTo(const Stop& s, std::ostream* os) {
    *os << s.what;
}

struct OfflineRender : Direct, ::testing::WithParamInterface<Stop> {
    kel_test::TempDir data;
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
};

TEST_P(OfflineRender, WaitingForAScriptEndsWhenTheHost) {
    if (!faust_installed())
        GTEST_SKIP() << "no libfaust here";
    std::filesystem::create_directories(data.path() / "modules");
    // The compiler never finishes this one.
    std::ofstream(data.path() / "modules" / "Spin.dsp") << "process = _ @ (1<<30);\n";
    const std::string patch =
        R"({"name":"Spun","modules":[{"kind":"faust/Spin","id":1,"area":"fx"}],"cables":[]})";
    ASSERT_TRUE(give_session(*component, record_of(patch, "/p/Spun.json")));
    activate_buses(*component, [](BusDirection, int32, const BusInfo& info) {
        return (info.flags & BusInfo::kDefaultActive) != 0;
    });
    FUnknownPtr<IAudioProcessor> audio(component);
    ASSERT_TRUE(audio);
    start(*component, *audio, kOffline, 256);

    Block block(1, 1, 256, kOffline);
    block.fill_outputs(1.0f);
    auto rendered = std::async(std::launch::async, [&] { return audio->process(block.data); });
    ASSERT_TRUE(kel_testing::wait_until([] {
        return !kel_testing::children_named("kel_faust_compile").empty();
    })) << "no compile started";
    EXPECT_NE(rendered.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the block didn't wait for the script";

    GetParam().act(*component, *audio);
    if (!kel_testing::wait_until([&] {
            return rendered.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        })) {
        // The audio thread is stuck inside the plug-in: nothing can end it.
        std::fprintf(stderr, "the block waits on after the host %s\n", GetParam().what);
        std::_Exit(1);
    }
    EXPECT_EQ(rendered.get(), kResultTrue);
    EXPECT_EQ(block.peak(0), 0.0f) << "the stopped block isn't silent";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, OfflineRender,
    ::testing::Values(
        Stop{"stops processing", [](IComponent&, IAudioProcessor& a) { a.setProcessing(false); }},
        Stop{"deactivates the plug-in",
             [](IComponent& c, IAudioProcessor&) { c.setActive(false); }},
        Stop{"removes the plug-in", [](IComponent& c, IAudioProcessor&) { c.terminate(); }}));

} // namespace
