#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;
using patch::VoiceMode;
using Handles = std::vector<std::uint64_t>;

namespace {

class LightsTest : public ::testing::Test {
protected:
    Kind lit{FixtureSpec("test/LightsLit", 0, 2, 1), {.n_lights = 3, .view = 100}};
    Kind plain{FixtureSpec("test/LightsPlain", 1, 1, 1)};

    // Module 1 lights up; module 2's knob 0 is driven by module 1 through a cable.
    Synth make(VoiceMode mode, std::uint8_t voices, std::size_t pool) {
        PatchText t;
        t.module(1, "test/LightsLit", {5.0f})
            .module(2, "test/LightsPlain", {0.0f})
            .module(3, "test/LightsPlain", {0.0f}, Area::fx)
            .knob_cable(1, 0, 2, 0)
            .voices(mode, voices);
        return build(t.p, pool);
    }
};

} // namespace

TEST_F(LightsTest, LookupsByModule) {
    Synth s = make(VoiceMode::poly, 2, 2);
    std::shared_ptr<const Lights> l = s.lights_handle();
    // Nothing shown before the first block.
    EXPECT_EQ(l->find(1, 0), 0.0f);
    EXPECT_FALSE(l->knob(2, 0));
    Outputs o(16);
    o.render(s, 16);
    EXPECT_EQ(l->find(1, 2), 3.0f);
    EXPECT_FALSE(l->find(1, 3));
    EXPECT_EQ(l->get(1, 3), 0.0f);
    EXPECT_FALSE(l->find(2, 0)); // no lights
    EXPECT_EQ(l->get(2, 0), 0.0f);
    EXPECT_EQ(l->output(1, 1), 5.0f);
    EXPECT_FALSE(l->output(1, 2));
    EXPECT_EQ(l->output(3, 0), 0.0f);
    // 5 V at amount 1 moves the knob by half its range.
    ASSERT_TRUE(l->knob(2, 0));
    EXPECT_FLOAT_EQ(*l->knob(2, 0), 0.5f);
    EXPECT_FALSE(l->knob(2, 1));
    EXPECT_FALSE(l->knob(1, 0)); // nothing moves it
}

TEST_F(LightsTest, TheNewestNoteDecidesWhichVoiceIsShown) {
    Synth s = make(VoiceMode::poly, 4, 6);
    std::shared_ptr<const Lights> l = s.lights_handle();
    Outputs o(16);
    o.render(s, 16);
    // Module 1 of voice v has handle 100 + v; voices beyond the four in play show
    // none. Without notes the last voice in play is the newest.
    EXPECT_EQ(l->view(1), 103u);
    EXPECT_EQ(l->views(1), (Handles{103, 100, 101, 102}));
    s.start(60, std::nullopt, 0, 1.0f);
    s.start(62, std::nullopt, 0, 1.0f);
    s.start(64, std::nullopt, 0, 1.0f);
    s.release(NoteRef::by_key(64), std::nullopt, 0.0f);
    o.render(s, 16);
    EXPECT_EQ(l->view(1), 102u);
    EXPECT_EQ(l->views(1), (Handles{102, 100, 101, 103}));
    EXPECT_TRUE(l->views(2).empty());
    EXPECT_FALSE(l->view(2));
}

// The notes on modules that stopped while they played name each module, in
// patch order, for as long as it stays stopped: one of the voice area when
// it stopped in any voice, not only the one shown.
TEST(StopNotes, NameEachStoppedModuleWhileItStaysStopped) {
    Kind lead{FixtureSpec("test/StopLead", 1, 1), {.may_stop = true}};
    Kind plain{FixtureSpec("test/StopPlain", 1, 1), {.may_stop = true}};
    Kind echo{FixtureSpec("test/StopEcho", 1, 1), {.may_stop = true}};
    PatchText t;
    t.module(1, "test/StopLead")
        .module(2, "test/StopPlain")
        .module(3, "test/StopEcho", {}, Area::fx)
        .voices(VoiceMode::poly, 4);
    t.p.modules[0].name = "Lead";
    t.p.modules[2].name = "Echo";
    Synth s = build(t.p, 4);
    std::shared_ptr<const Lights> l = s.lights_handle();
    Outputs o(64);
    o.render(s, 64);
    EXPECT_EQ(l->stop_notes(), std::vector<std::string>{});

    const char* by_zero = "integer division by zero";
    const char* outside = "delay or table index out of range";
    const struct {
        const char* what;
        Recorder* module;
        const char* why;
        std::vector<std::string> notes;
    } steps[] = {
        {"an unnamed module of the voice area, in the first voice",
         plain.made().front(),
         by_zero,
         {"test/StopPlain: stopped while playing: integer division by zero"}},
        {"a named module of the effects area",
         echo.made().front(),
         outside,
         {"test/StopPlain: stopped while playing: integer division by zero",
          "FX area: Echo: stopped while playing: delay or table index out of range"}},
        {"a named module of the voice area, in the last voice",
         lead.made().back(),
         by_zero,
         {"Lead: stopped while playing: integer division by zero",
          "test/StopPlain: stopped while playing: integer division by zero",
          "FX area: Echo: stopped while playing: delay or table index out of range"}},
        {"the first one playing again",
         plain.made().front(),
         nullptr,
         {"Lead: stopped while playing: integer division by zero",
          "FX area: Echo: stopped while playing: delay or table index out of range"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.module->why_stopped = step.why;
        EXPECT_NO_HEAP(o.render(s, 64));
        EXPECT_EQ(l->stop_notes(), step.notes);
    }
}

TEST_F(LightsTest, RefreshingAllocatesNothing) {
    Synth s = make(VoiceMode::poly, 4, 4);
    Outputs o(64);
    o.render(s, 64);
    EXPECT_NO_HEAP(o.render(s, 64));
}
