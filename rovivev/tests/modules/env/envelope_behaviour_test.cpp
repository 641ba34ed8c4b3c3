// Gate handling, output stages and segment order of the legacy envelopes.

#include "modules/common/time_law.hpp"
#include "modules/ctl_rig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ctl_test::Rig;

namespace {

// The "Gate"/"Trig", "AM" and audio inputs of each envelope kind.
struct Ports {
    const char* kind;
    // Input indexes, which differ from kind to kind: EnvADSR takes its audio at 0, where most
    // others take the gate.
    std::size_t gate, am, audio;
};
constexpr Ports ports[] = {
    {"EnvD", 0, 1, 2},   {"EnvH", 0, 1, 2},     {"EnvADSR", 1, 2, 0},
    {"EnvADR", 0, 2, 1}, {"EnvAHD", 0, 1, 2},   {"ModADSR", 0, 6, 5},
    {"ModAHD", 0, 5, 4}, {"EnvADDSR", 0, 1, 2}, {"EnvMulti", 0, 2, 1},
};

float max_of(const std::vector<float>& v) {
    // The vector must not be empty, as the end iterator would be dereferenced.
    return *std::max_element(v.begin(), v.end());
}

} // namespace

TEST(LegacyEnvelopes, IdleOutputOfEachOutputType) {
    // Idle means envelope level 0, so the output shows the offset of the output type: 0.25 for the
    // inverted type 1 and -0.25 for type 2. Types 4 and 5 measure against a stored level where the
    // kind has one: 0.1953125 is 100/128 of 0.25 and 0.13671875 is 70/128 of it.
    struct Case {
        const char* kind;
        std::size_t knob;
        float out_type;
        float env;
    } cases[] = {
        {"EnvD", 1, 1, 0.25f},
        {"EnvD", 1, 2, -0.25f},
        {"EnvH", 1, 3, 0.0f},
        {"EnvADSR", 5, 1, 0.25f},
        {"EnvADSR", 5, 5, 0.1953125f},
        {"EnvADSR", 5, 4, -0.1953125f},
        {"EnvADR", 5, 2, -0.25f},
        {"EnvAHD", 5, 1, 0.25f},
        {"EnvAHD", 5, 2, -0.25f},
        {"EnvADDSR", 9, 4, -0.13671875f},
        {"EnvADDSR", 9, 5, 0.13671875f},
        {"EnvMulti", 10, 4, -0.25f},
        {"EnvMulti", 10, 3, 0.0f},
        {"ModADSR", 8, 4, -0.1953125f},
        {"ModADSR", 8, 5, 0.1953125f},
        {"ModAHD", 6, 1, 0.25f * 0.9999999f},
        {"ModAHD", 6, 2, -0.25f},
    };
    for (const auto& c : cases) {
        Rig r(c.kind);
        r.knob(c.knob, c.out_type);
        // This is the first tick after setup, with no gate set, so no segment has started.
        EXPECT_FLOAT_EQ(r.tick(), c.env) << c.kind << " OutType " << c.out_type;
    }
}

TEST(LegacyEnvelopes, FullLevelIsUnityOnTheAudioPath) {
    for (const auto& p : ports) {
        Rig r(p.kind);
        // An envelope at its full level of 0.25 passes audio unchanged, so the peak on output 1
        // must equal this 0.5. The 400 samples leave room for the default attacks.
        r.in[p.audio] = 0.5f;
        r.in[p.gate] = 0.25f;
        const std::vector<float> audio = r.run(400, 1);
        EXPECT_NEAR(max_of(audio), 0.5f, 1e-6f) << p.kind;
        r.in[p.am] = 0.125f; // half amplitude
        // One tick with the gate low makes the next one a new rising edge.
        r.in[p.gate] = 0.0f;
        r.tick();
        r.in[p.gate] = 0.25f;
        // These two stand at full level on the very tick of the trigger, so one sample shows the
        // halved 0.125. The others first have to climb through an attack.
        if (std::string_view(p.kind) == "EnvH" || std::string_view(p.kind) == "EnvD") {
            EXPECT_NEAR(r.tick(), 0.125f, 1e-6f) << p.kind;
        }
    }
}

TEST(LegacyEnvelopes, ResetReturnsToIdle) {
    for (const auto& p : ports) {
        Rig r(p.kind);
        r.in[p.gate] = 0.25f;
        r.run(300);
        // The gate goes low before the reset; left high, it could start the envelope again on the
        // next tick. The exact 0 then rules out a decay or release that carries on.
        r.in[p.gate] = 0.0f;
        r.m->reset();
        EXPECT_EQ(r.tick(), 0.0f) << p.kind;
    }
}

TEST(LegacyEnvelopes, KeyboardGatePlaysWithoutACable) {
    for (const char* kind :
         {"EnvADSR", "EnvADR", "EnvAHD", "ModADSR", "ModAHD", "EnvADDSR", "EnvMulti"}) {
        Rig r(kind);
        // The gate comes from the context alone, while the gate input keeps its normal value.
        r.ctx.gate = 1.0f;
        const float first = max_of(r.run(2000));
        // The envelope peak is 0.25, the full level of these kinds.
        EXPECT_NEAR(first, 0.25f, 1e-6f) << kind;
        // A key repeated with one sample of gate 0 retriggers: the peak comes back.
        r.run(48000);
        // By now the level has had a second to leave its peak, so a second 0.25 can only come from
        // a new attack.
        r.ctx.gate = 0.0f;
        r.tick();
        r.ctx.gate = 1.0f;
        const std::vector<float> again = r.run(2000);
        EXPECT_NEAR(max_of(again), 0.25f, 1e-6f) << kind;

        Rig off(kind);
        // The index of the KB knob, which differs by kind; the last value, 11, is for EnvMulti.
        const std::size_t kb_knob = std::string_view(kind) == "EnvADSR"    ? 6
                                    : std::string_view(kind) == "EnvADR"   ? 6
                                    : std::string_view(kind) == "EnvAHD"   ? 6
                                    : std::string_view(kind) == "ModADSR"  ? 9
                                    : std::string_view(kind) == "ModAHD"   ? 7
                                    : std::string_view(kind) == "EnvADDSR" ? 0
                                                                           : 11;
        off.knob(kb_knob, 0);
        off.ctx.gate = 1.0f;
        // Output 0 must stay at exactly 0 for the whole run although the key is held.
        EXPECT_EQ(max_of(off.run(2000)), 0.0f) << kind << " with KB off";
    }
}

TEST(LegacyEnvelopes, EnvMultiReleaseJumpsToTheSegmentAfterTheSustain) {
    // SusPlac 1: a release during segment 0 goes straight to segment 2.
    Rig r("EnvMulti");
    // Knobs 0 to 3 are the levels, 4 to 7 the times and 9 is SusPlac. The long first time keeps
    // the level low when the gate falls after 100 samples.
    r.knobs({{0, 127}, {1, 100}, {2, 40}, {3, 0}, {4, 60}, {5, 20}, {6, 20}, {7, 20}, {9, 1}});
    r.in[0] = 0.25f;
    r.run(100);
    r.in[0] = 0.0f;
    const std::vector<float> after = r.run(48000);
    // The highest level after the release is that of segment 2, 40/128 of 0.25 or 0.078125.
    // Passing through segment 1 would have climbed towards 100/128, about 0.195.
    EXPECT_NEAR(max_of(after), 40.0f / 128.0f * 0.25f, 1e-5f);
    EXPECT_LT(after.back(), 1e-9f);
}

TEST(LegacyEnvelopes, EnvMultiRunsThroughWithSusPlac3) {
    Rig r("EnvMulti");
    // Level3 is 64, which is 64/128 of 0.25, the 0.125 looked for below.
    r.knobs({{0, 127}, {1, 100}, {2, 64}, {3, 0}, {4, 14}, {5, 14}, {6, 14}, {7, 14}, {9, 3}});
    r.in[0] = 0.25f;
    r.tick();
    r.in[0] = 0.0f; // released at once: ignored
    const std::vector<float> env = r.run(4000);
    // The full level is reached although the gate was high for a single sample, so the attack did
    // not stop at the release.
    EXPECT_NEAR(max_of(env), 0.25f, 1e-6f);
    // Segment 2 reaches Level3 on its way down to Level4.
    EXPECT_TRUE(
        std::any_of(env.begin(), env.end(), [](float e) { return std::abs(e - 0.125f) < 0.002f; }));
    EXPECT_LT(env.back(), 1e-9f);
}

TEST(LegacyEnvelopes, EnvAddsrSusPlac0SustainsAtBreak1) {
    Rig r("EnvADDSR");
    // Knob 4 is the level of Break1, 6 that of Break2, 5 the time of Decay2, 7 that of Release and
    // 8 is SusPlac.
    r.knobs({{2, 0}, {3, 14}, {4, 100}, {5, 30}, {6, 40}, {7, 30}, {8, 0}});
    r.in[0] = 0.25f;
    const std::vector<float> held = r.run(48000);
    EXPECT_NEAR(held.back(), 100.0f / 128.0f * 0.25f, 1e-6f);
    r.in[0] = 0.0f;
    // Decay2 heads for Break2 and covers 99% of the way in its time, then Release.
    const std::vector<float> released = r.run(48000);
    // The length of Decay2 in whole samples, taken from the same time law as the knobs and rounded
    // up, as a segment ends on a sample.
    const auto n2 =
        static_cast<std::size_t>(std::ceil(rovivev::modules::common::knob_samples(30, 48000.0f)));
    // The tolerance is the 1% still to go: the way from 100 to 40 is 60 steps, or 60/128 of 0.25,
    // and a hundredth of that is about 0.0012.
    EXPECT_NEAR(released[n2 - 1], 40.0f / 128.0f * 0.25f, 0.01f * 0.25f * 60.0f / 128.0f);
    // Falling more than 10% below Break2 soon afterwards shows that Release followed and the level
    // was not held there.
    EXPECT_LT(released[n2 + 200], 40.0f / 128.0f * 0.25f * 0.9f);
    EXPECT_LT(released.back(), 1e-9f);
}

TEST(LegacyEnvelopes, EnvAdrEndIsHighWhileIdle) {
    Rig r("EnvADR");
    // The three times are set to their shortest, so that 200 samples after the gate falls are
    // enough to finish the release.
    r.knobs({{1, 0}, {3, 0}, {4, 0}});
    r.tick();
    EXPECT_EQ(r.out[2], 0.25f);
    r.in[0] = 0.25f;
    r.tick();
    EXPECT_EQ(r.out[2], 0.0f);
    r.in[0] = 0.0f;
    r.run(200);
    EXPECT_EQ(r.out[2], 0.25f);
}

TEST(LegacyEnvelopes, ModulationAmount127MovesTheKnobBy128Steps) {
    struct Case {
        const char* kind;
        std::size_t amount_knob, input, moved_knob;
    } cases[] = {
        {"ModADSR", 4, 1, 0}, {"ModADSR", 5, 2, 1}, {"ModADSR", 7, 4, 3},
        {"ModAHD", 3, 1, 0},  {"ModAHD", 4, 2, 1},  {"ModAHD", 5, 3, 2},
    };
    for (const auto& c : cases) {
        Rig r(c.kind);
        // A stored 127 counts as a full 1, not 127/128: 1 * 512 * 0.25 gives exactly 128 steps.
        r.knob(c.amount_knob, 127);
        r.in[c.input] = 0.25f;
        // The check sits inside a callback, so without this flag a module that reported no move
        // for the pair would pass unnoticed.
        bool seen = false;
        r.m->knob_moves(r.in, r.ctx, [&](std::size_t knob, std::size_t input, float offset) {
            if (knob == c.moved_knob && input == c.input) {
                EXPECT_EQ(offset, 128.0f) << c.kind;
                seen = true;
            }
        });
        EXPECT_TRUE(seen) << c.kind << " knob " << c.moved_knob;
    }
    // The sustain modulation is not rounded: a fraction times 512 per unit of input.
    Rig r("ModADSR");
    r.knob(6, 64);
    // A stored 64 is one half, so the offset is 0.5 * 512 * 0.1 = 25.6 steps, and the fraction has
    // to survive.
    r.in[3] = 0.1f;
    r.m->knob_moves(r.in, r.ctx, [&](std::size_t knob, std::size_t, float offset) {
        if (knob == 2) {
            EXPECT_FLOAT_EQ(offset, 0.5f * 512.0f * 0.1f);
        }
    });
}
