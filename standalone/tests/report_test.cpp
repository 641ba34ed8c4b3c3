// The live report and its log text, and the watchdog's passes.
#include "fakes.hpp"

#include "kelplugin/standalone/report.hpp"
#include "kelplugin/standalone/watchdog.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelplugin::standalone;
using namespace std::chrono_literals;
using fakes::FakeInput;

// A fixed start time lets the tests pass times as offsets from it, without sleeping.
const Clock::time_point t0{};

TEST(LiveReport, FillsTheLongestBlockTheInputAndAStoppedOutput) {
    const Started stored{OutputInUse{"Card", 48000, 0}, InputInUse{"Mic", Input::Opening}, "Keys",
                         std::nullopt};
    auto controller = std::make_shared<FakeInput>();
    // The cell pairs the input with the time its opening began, from which the wait is measured.
    const InputCell cell{controller, t0};

    Started r = live(stored, 1024, false, &cell, t0 + 4s);
    EXPECT_EQ(r.output->longest, 1024u);
    EXPECT_EQ(r.input->state, Input::Opening);
    // The controller is still closed. At 4 s that counted as Opening, at 5 s it counts as Failed.
    EXPECT_EQ(live(stored, 0, false, &cell, t0 + 5s).input->state, Input::Failed);
    // Without a cell there is nothing to measure, so the stored state stays however late it is.
    EXPECT_EQ(live(stored, 0, false, nullptr, t0 + 9s).input->state, Input::Opening);

    // An input that is open counts as Open even past the time limit, and the device's own name
    // replaces the saved one.
    controller->open = true;
    controller->name = "Mic (hw:1)";
    r = live(stored, 0, false, &cell, t0 + 9s);
    EXPECT_EQ(r.input, (InputInUse{"Mic (hw:1)", Input::Open}));
    EXPECT_FALSE(r.problem);

    // The third argument says that the output has stalled, which fills the problem with the stored
    // output's name.
    r = live(stored, 0, true, &cell, t0);
    EXPECT_EQ(r.problem, "Card isn't playing. Is it connected? Or pick another output.");
    // A missing input stays missing; a start-up problem is not replaced.
    const Started failed{std::nullopt, InputInUse{"Mic", Input::Missing}, std::nullopt,
                         "Couldn't open Card: busy"};
    r = live(failed, 0, true, &cell, t0 + 9s);
    EXPECT_EQ(r.problem, "Couldn't open Card: busy");
    EXPECT_EQ(r.input->state, Input::Missing);
    EXPECT_EQ(live(Started{}, 0, true, nullptr, t0).problem,
              "The output isn't playing. Is it connected? Or pick another output.");
}

TEST(LiveReport, DebugText) {
    EXPECT_EQ(debug_text(std::nullopt), "None");
    EXPECT_EQ(debug_text(Started{}),
              "Some(Started { output: None, input: None, midi: None, problem: None })");
    // Quotes, backslashes and line breaks inside names are escaped, so the text stays on one line.
    EXPECT_EQ(debug_text(Started{OutputInUse{"Kel \"File\" Out", 48000, 512},
                                 InputInUse{"In\\1", Input::Failed}, "Port\n1", "x"}),
              "Some(Started { output: Some((\"Kel \\\"File\\\" Out\", 48000, 512)), input: "
              "Some((\"In\\\\1\", Failed)), midi: Some(\"Port\\n1\"), problem: Some(\"x\") })");
}

TEST(Watchdog, LogsOncePerChangeOfTheOutputAndTheInput) {
    std::atomic<bool> stalled{false};
    Watch w(10, t0);
    std::optional<Started> report;
    // The lambda reads report by reference, so changing it between passes changes what the next
    // pass sees.
    auto pass = [&](std::uint64_t blocks, Clock::duration at) {
        return w.pass(blocks, t0 + at, stalled, [&] { return report; });
    };
    using Lines = std::vector<std::string>;
    // The count stays at 10, the value the Watch began with. 2.75 s is still too short, and 3 s is
    // just enough for the warning.
    EXPECT_EQ(pass(10, 2750ms), Lines{});
    EXPECT_EQ(pass(10, 3000ms), Lines{"Warning: The audio output isn't playing"});
    EXPECT_TRUE(stalled);
    EXPECT_EQ(pass(10, 3250ms), Lines{});
    EXPECT_EQ(pass(11, 3500ms), Lines{"The audio output plays again"});
    EXPECT_FALSE(stalled);
    // The gap since the last pass is 2.75 s, but a new count alone restarts the time. The counts
    // keep rising below so that only the input can add lines.
    EXPECT_EQ(pass(12, 6250ms), Lines{});

    // Opening adds no line but is remembered, so the change to Open is seen.
    report = Started{std::nullopt, InputInUse{"Mic", Input::Opening}, std::nullopt, std::nullopt};
    EXPECT_EQ(pass(13, 6500ms), Lines{});
    report->input->state = Input::Open;
    EXPECT_EQ(pass(14, 6750ms), Lines{"The audio input Mic is open"});
    EXPECT_EQ(pass(15, 7000ms), Lines{});
    report->input->state = Input::Failed;
    EXPECT_EQ(pass(16, 7250ms), Lines{"Warning: Couldn't open the audio input Mic"});

    // A new Watch starts without the Failed state remembered above. Its count moves from 0 to 1,
    // which keeps the output silent.
    Watch missing(0, t0);
    report->input->state = Input::Missing;
    EXPECT_EQ(missing.pass(1, t0 + 250ms, stalled, [&] { return report; }),
              Lines{"Warning: The audio input Mic isn't there"});
}

TEST(BlockHook, KeepsTheLongestBlock) {
    // The stall switch is read once per process; here it is off.
    ASSERT_FALSE(stall_switch(false));
    // The first answer holds for the process, so asking with true changes nothing.
    EXPECT_FALSE(stall_switch(true));
    float left[1024] = {1.0f};
    float* outs[] = {left};
    kelplugin::Block b;
    b.outputs = outs;
    // The longest block comes in the middle, so the 256 after it shows that a shorter block
    // doesn't lower the maximum.
    for (std::size_t frames : {512u, 1024u, 256u}) {
        b.frames = frames;
        EXPECT_FALSE(before_block(b));
    }
    EXPECT_EQ(LONGEST.load(), 1024u);
    // With the switch off the hook only measures, and the samples stay as they were.
    EXPECT_EQ(left[0], 1.0f); // untouched
}

} // namespace
