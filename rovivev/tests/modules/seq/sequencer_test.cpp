// The clocked sequencers against a scripted clock, and "seqCtr".

#include "modules/ctl_rig.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ctl_test::Rig;

namespace {

constexpr int half = 6; // samples per half clock period

int position(Rig& r) {
    std::vector<float> l(r.m->n_lights());
    r.m->lights(l);
    for (int i = 0; i < 16; ++i)
        if (l[i] == 1.0f)
            return i;
    return l[16] == 1.0f ? -1 : -2; // -1: no step active
}

// Events of a script, one per half clock period.
enum Event { none, rst, park, loop };

struct Sample {
    int step;
    bool link;
};

// Runs clock periods with events in the low halves; records the step during
// every high half (after the step has moved) and whether "Link" was on at any
// sample of the period.
std::vector<Sample> script(Rig& r, const std::vector<Event>& periods) {
    std::vector<Sample> seen;
    for (Event e : periods) {
        r.in[0] = 0.25f;
        bool link = false;
        for (int k = 0; k < half; ++k) {
            r.tick();
            link = link || r.out[0] > 0;
        }
        const int step = position(r);
        r.in[0] = 0.0f;
        const std::size_t port = e == rst ? 1 : e == loop ? 2 : e == park ? 3 : 0;
        for (int k = 0; k < half; ++k) {
            if (port != 0)
                r.in[port] = k == 1 ? 0.25f : 0.0f;
            r.tick();
            link = link || r.out[0] > 0;
        }
        seen.push_back({step, link});
    }
    return seen;
}

std::string steps_of(const std::vector<Sample>& s) {
    std::string out;
    for (const auto& x : s)
        out += x.step < 0 ? '-' : static_cast<char>('0' + x.step % 10);
    return out;
}

std::string links_of(const std::vector<Sample>& s) {
    std::string out;
    for (const auto& x : s)
        out += x.link ? 'L' : '.';
    return out;
}

} // namespace

TEST(LegacySequencers, StepsAgainstAScriptedClock) {
    struct Case {
        const char* what;
        const char* kind;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::vector<Event> events;
        const char* steps; // the step during each clock pulse; '-' stopped
        const char* links; // "Link" seen during each clock pulse
    } cases[] = {
        // Step 0 plays until the first clock.
        {"length 3 cycles",
         "seqLev",
         {{33, 3}},
         std::vector<Event>(9, none),
         "123012301",
         "...L...L."},
        {"reset between clocks takes effect at the next clock",
         "seqVal",
         {},
         {none, none, rst, none, none},
         "12301",
         "..L.."},
        {"loop input acts like reset", "seqEvent", {}, {none, loop, none, none}, "1201", ".L.."},
        {"cycles off starts stopped, plays once after a reset",
         "seqNote",
         {{32, 0}, {33, 2}},
         {none, rst, none, none, none, none},
         "--012-",
         "LLL..L"},
        {"park stops at once and holds off a reset for a moment",
         "seqLev",
         {},
         {none, none, park, none, rst, none},
         "123--0",
         "..LLLL"},
    };
    for (const auto& c : cases) {
        Rig r(c.kind);
        for (auto [i, v] : c.knobs)
            r.knob(i, v);
        const std::vector<Sample> seen = script(r, c.events);
        EXPECT_EQ(steps_of(seen), c.steps) << c.what;
        EXPECT_EQ(links_of(seen), c.links) << c.what;
    }
}

TEST(LegacySequencers, LengthLoweredBelowThePlayingStep) {
    Rig r("seqLev");
    script(r, std::vector<Event>(6, none)); // at step 5
    r.knob(33, 2);
    const std::vector<Sample> seen = script(r, {none, rst, none});
    EXPECT_EQ(steps_of(seen), "--0");
}

TEST(LegacySequencers, StepValues) {
    struct Case {
        const char* kind;
        float pol;
        float step;
        float out;
    } cases[] = {
        {"seqLev", 1, 127, 0.25f},       {"seqLev", 1, 64, 0.125f},  {"seqLev", 0, 64, 0.0f},
        {"seqLev", 0, 0, -0.25f},        {"seqVal", 0, 96, 0.125f},  {"seqLev", 1, 0, 0.0f},
        {"seqNote", 0, 76, 12.0f / 256}, {"seqNote", 0, 127, 0.25f},
    };
    for (const auto& c : cases) {
        Rig r(c.kind);
        if (std::string(c.kind) != "seqNote")
            r.knob(34, c.pol);
        r.knob(0, c.step);
        r.tick();
        EXPECT_FLOAT_EQ(r.out[1], c.out) << c.kind << " step " << c.step << " Pol " << c.pol;
        // The input adds and the sum is clamped.
        r.in[4] = 0.9f;
        r.tick();
        EXPECT_FLOAT_EQ(r.out[1], std::min(c.out + 0.9f, 0.9999999f));
    }
}

TEST(LegacySequencers, TriggersFollowTheClockOrLastTheStep) {
    struct Case {
        const char* kind;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::size_t port;
        int high_samples; // per step with an event
    } cases[] = {
        {"seqLev", {{17, 1}}, 2, half},              // gated by the clock
        {"seqLev", {{17, 1}, {35, 1}}, 2, 2 * half}, // "Pulse": the whole step
        {"seqNote", {{17, 1}}, 2, half},
        {"seqNote", {{17, 1}, {34, 1}}, 2, 2 * half},
        {"seqEvent", {{1, 1}}, 1, half},
        {"seqEvent", {{1, 1}, {34, 1}}, 1, 2 * half},
        {"seqEvent", {{17, 1}, {35, 1}}, 2, 2 * half},
    };
    for (const auto& c : cases) {
        Rig r(c.kind);
        for (auto [i, v] : c.knobs)
            r.knob(i, v);
        int high = 0;
        for (int period = 0; period < 4; ++period) {
            for (int k = 0; k < 2 * half; ++k) {
                r.in[0] = k < half ? 0.25f : 0.0f;
                r.tick();
                high += r.out[c.port] > 0 ? 1 : 0;
            }
        }
        // Step 1 plays from one sample after the first edge to one after the second.
        EXPECT_EQ(high, c.high_samples) << c.kind;
    }
}

TEST(LegacySequencers, SeqNoteRecords) {
    Rig r("seqNote");
    r.in[6] = 12.0f / 256; // "RecVal": an octave up, note 76
    r.in[7] = 0.25f;       // "Rec"
    const int wait = static_cast<int>(0.040666666 * 48000);
    for (int k = 0; k < wait - 2; ++k)
        r.tick();
    EXPECT_FLOAT_EQ(r.out[1], 0.0f); // not yet
    r.run(4);
    EXPECT_FLOAT_EQ(r.out[1], 12.0f / 256);
    // The step keeps the recorded note.
    r.in[7] = 0.0f;
    r.in[6] = 0.0f;
    r.tick();
    EXPECT_FLOAT_EQ(r.out[1], 12.0f / 256);
}

TEST(LegacySequencers, ResetRightAfterParkIsDropped) {
    Rig r("seqLev");
    auto pulse = [&](std::size_t port) {
        r.in[port] = 0.25f;
        r.tick();
        r.in[port] = 0.0f;
    };
    pulse(3); // "Park": stopped, resets ignored for 8 samples at 48 kHz
    r.run(3);
    pulse(1);
    r.run(20);
    pulse(0); // a clock
    r.tick();
    EXPECT_EQ(position(r), -1);
    pulse(1); // a reset long after the park counts
    pulse(0);
    r.tick();
    EXPECT_EQ(position(r), 0);
}

TEST(LegacySequencers, SeqCtrSelectsSteps) {
    // Sixteen steps of 1/64 across 0 .. 0.25.
    Rig r("seqCtr");
    for (std::size_t i = 0; i < 16; ++i)
        r.knob(i, static_cast<float>(i * 8));
    r.knob(16 + 5, 1); // an event on step 5
    struct Case {
        float ctr;
        int step; // -1: none
        float val;
    } cases[] = {
        {0.0f, 0, -0.25f},
        {5.5f / 64, 5, (40.0f - 64.0f) / 256},
        {15.9f / 64, 15, (120.0f - 64.0f) / 256},
        {0.25f, -1, 0.0f},
        {-0.01f, -1, 0.0f},
        {3.0f, -1, 0.0f},
    };
    for (const auto& c : cases) {
        r.in[0] = c.ctr;
        r.tick();
        EXPECT_EQ(position(r), c.step) << c.ctr;
        // The step's weight is 1 - 2^-23, so values fall short by up to 2^-23.
        EXPECT_NEAR(r.out[0], c.val, 0x1p-22f) << c.ctr;
        if (c.step < 0) {
            EXPECT_EQ(r.out[1], 0.0f);
        }
    }
    // Unipolar: no step is 0 as well; step values over 512.
    r.knob(33, 1);
    r.in[0] = 0.3f;
    r.tick();
    EXPECT_EQ(r.out[0], 0.0f);
    r.in[0] = 5.5f / 64;
    r.tick();
    EXPECT_FLOAT_EQ(r.out[0], 40.0f / 512);
}

TEST(LegacySequencers, SeqCtrTriggerAndCrossfade) {
    Rig r("seqCtr");
    r.knob(16 + 2, 1);
    r.in[0] = 0.5f / 64;
    r.tick();
    // Entering step 2 gives a trigger of 4 * rate / 24000 = 8 samples.
    r.in[0] = 2.5f / 64;
    int high = 0;
    for (int k = 0; k < 40; ++k) {
        r.tick();
        high += r.out[1] > 0 ? 1 : 0;
    }
    EXPECT_EQ(high, 8);
    // "Pulse" holds it for the whole step.
    r.knob(32, 1);
    r.tick();
    EXPECT_EQ(r.out[1], 0.25f);

    // Crossfade 3 blends linearly across the step into the next one.
    Rig x("seqCtr");
    x.knobs({{3, 0}, {4, 64}, {34, 3}, {33, 1}});
    x.in[0] = 3.5f / 64; // half-way through step 3
    x.tick();
    EXPECT_NEAR(x.out[0], 32.0f / 512, 1e-5f);
    x.knob(34, 0);
    x.tick();
    EXPECT_NEAR(x.out[0], 0.0f, 1e-6f);
}
