/*
 * Checks the legacy switches and multiplexers, mostly as single-sample rows of knobs, inputs and
 * expected outputs that probe::check runs. Many switches also put out their position as a control
 * value, and a separate test feeds that value to a multiplexer to show that both agree on the
 * numbering. The crossfading multiplexer is tested more closely through its own window and weight
 * functions, without running audio.
 */
#include "modules/probe.hpp"
#include "modules/switch/mux.hpp"

#include <gtest/gtest.h>

#include <cmath>

using probe::Case;
using probe::Probe;

namespace {

// Rounds to the float 1 - 2^-23, the highest output of a clipped signal.
constexpr float top = 0.9999999f;
// One position on a selector's control output: position n gives n/64, so the last of eight gives
// 7/64 = 0.109375.
constexpr float step = 1.0f / 64;

} // namespace

// The control scales differ between kinds. ValSw1 compares in 1/256 steps and accepts a distance
// of up to half a step: 10.5/256 still matches knob 10, 11/256 does not. WindSw counts in 1/512
// and includes both ends, so 40 and 80 pass while 39 and 81 do not. Mux81 counts in 1/64 and
// limits the result to inputs 0 to 7. Mux81X spaces its inputs 9/256 apart, so 13.5/256 falls
// midway between the second and the third.
TEST(LegacySwitches, OneSampleTable) {
    const Case cases[] = {
        {"off", "swOnOffT", {}, {0.5f}, {0.0f, 0.0f}},
        {"on", "swOnOffT", {{0, 1}}, {0.5f}, {0.5f, 0.25f}},
        {"on, unplugged", "swOnOffT", {{0, 1}}, {}, {0.25f, 0.25f}},
        {"on clips", "swOnOffM", {{0, 1}}, {3.0f}, {top, 0.25f}},
        {"sw12 off: second output", "sw12", {}, {0.5f}, {0.0f, 0.5f, 0.0f}},
        {"sw12 on: first output", "sw12", {{0, 1}}, {0.5f}, {0.5f, 0.0f, step}},
        {"sw12M unplugged", "sw12M", {{0, 1}}, {}, {0.25f, 0.0f, step}},
        {"sw21 off", "sw21", {}, {0.1f, 0.2f}, {0.1f, 0.0f}},
        {"sw21M on", "sw21M", {{0, 1}}, {0.1f, 0.2f}, {0.2f, step}},
        {"sw41 first", "sw41", {}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.0f}},
        {"sw41 last", "sw41", {{0, 3}}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.4f, 3 * step}},
        {"sw81 in8", "sw81", {{0, 7}}, {0, 0, 0, 0, 0, 0, 0, -2.0f}, {-1.0f, 0.109375f}},
        {"sw81 9 is stored as 7", "sw81", {{0, 9}}, {0, 0, 0, 0, 0, 0, 0, 0.5f}, {0.5f, 0.109375f}},
        {"sw14 to the selected output only",
         "sw14",
         {{0, 2}},
         {0.5f},
         {0.0f, 0.0f, 0.5f, 0.0f, 2 * step}},
        {"sw18 last", "sw18", {{0, 7}}, {0.5f}, {0, 0, 0, 0, 0, 0, 0, 0.5f, 7 * step}},
        {"ValSw1 matches a logic high at 63", "ValSw1", {{0, 63}}, {0.5f, 0.25f}, {0.5f, 0.0f}},
        {"ValSw1 within 1/512", "ValSw1", {{0, 10}}, {0.5f, 10.5f / 256}, {0.5f, 0.0f}},
        {"ValSw1 no match", "ValSw1", {{0, 10}}, {0.5f, 11.0f / 256}, {0.0f, 0.5f}},
        {"ValSw1 default matches 0", "ValSw1", {}, {0.5f, 0.0f}, {0.5f, 0.0f}},
        {"ValSw2 match", "ValSw2", {{0, 32}}, {0.1f, 0.2f, 0.125f}, {0.2f}},
        {"ValSw2 no match", "ValSw2", {{0, 32}}, {0.1f, 0.2f, 0.0f}, {0.1f}},
        {"WindSw at From", "WindSw", {}, {0.5f, 40.0f / 512}, {0.5f, 0.25f}},
        {"WindSw at To", "WindSw", {}, {0.5f, 80.0f / 512}, {0.5f, 0.25f}},
        {"WindSw below", "WindSw", {}, {0.5f, 39.0f / 512}, {0.0f, 0.0f}},
        {"WindSw above", "WindSw", {}, {0.5f, 81.0f / 512}, {0.0f, 0.0f}},
        {"WindSw To 127 is 0.25", "WindSw", {{1, 127}}, {0.5f, 0.25f}, {0.5f, 0.25f}},
        {"Mux81 index 3", "Mux81", {}, {0, 0, 0, 0.3f, 0, 0, 0, 0, 3 * step}, {0.3f}},
        {"Mux81 below 0", "Mux81", {}, {0.1f, 0, 0, 0, 0, 0, 0, 0, -1.0f}, {0.1f}},
        {"Mux81 beyond 7", "Mux81", {}, {0, 0, 0, 0, 0, 0, 0, 0.8f, 1.0f}, {0.8f}},
        {"Mux18 ctrl 1 is output 8", "Mux18", {}, {0.5f, 1.0f}, {0, 0, 0, 0, 0, 0, 0, 0.5f}},
        {"Mux18 index 2", "Mux18", {}, {0.5f, 2 * step}, {0, 0, 0.5f, 0, 0, 0, 0, 0}},
        {"Mux81X at an input", "Mux81X", {}, {0, 0.5f, 0, 0, 0, 0, 0, 0, 9.0f / 256}, {0.5f}},
        {"Mux81X halfway",
         "Mux81X",
         {},
         {0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 13.5f / 256},
         {2 * 0.5f * 0.632782f},
         1,
         1e-4f},
    };
    for (const Case& c : cases)
        probe::check(c);
}

TEST(LegacySwitches, SelectorCtrlDrivesTheSameMultiplexerInput) {
    // Position 2 is sent as 2/64, which Mux81 turns back into its third input, 0.3 = 0.1 * (2 +
    // 1).
    for (float sel : {0.0f, 1.0f, 2.0f, 3.0f}) {
        Probe sw("sw41");
        // The tick has to come before sw.out(1) is read below, since it produces the control
        // value.
        sw.knob(0, sel).tick();
        Probe mux("Mux81");
        mux.in({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, sw.out(1)}).tick();
        EXPECT_FLOAT_EQ(mux.out(0), 0.1f * (sel + 1)) << sel;
    }
}

TEST(LegacySwitches, Mux81XWindows) {
    using rovivev::modules::switches::mux::window;
    struct {
        float xfade, height, slope;
    } cases[] = {{0, 0.0175772f, 0.929634f}, {127, 0.0020742f, 0.0614691f}};
    for (auto c : cases) {
        auto w = window(c.xfade);
        EXPECT_NEAR(w.height, c.height, 1e-7) << c.xfade;
        EXPECT_NEAR(w.slope, c.slope, 1e-6) << c.xfade;
    }
}

// weight(ctrl, i) is the level of input i for a given control value, so the shape of the fade can
// be sampled without any signal.
TEST(LegacySwitches, Mux81XWeights) {
    rovivev::modules::switches::mux::Mux81X mux;
    const float d = 9.0f / 256; // between neighbouring inputs
    // XFade 0: full level up to just short of halfway, about 0.63 at halfway.
    EXPECT_EQ(mux.weight(0.4f * d, 0), 1.0f);
    // Well before halfway the neighbour is still fully silent, so at XFade 0 only a narrow zone
    // around the middle mixes two inputs.
    EXPECT_EQ(mux.weight(0.4f * d, 1), 0.0f);
    EXPECT_NEAR(mux.weight(0.5f * d, 0), 0.632782f, 1e-4);
    EXPECT_NEAR(mux.weight(0.5f * d, 1), 0.632782f, 1e-4);
    // Control values outside the row of inputs must not fade the end inputs out: -1 counts as the
    // first position and 1 as the last.
    EXPECT_EQ(mux.weight(-1.0f, 0), 1.0f) << "Ctrl is limited to the first input";
    EXPECT_EQ(mux.weight(1.0f, 7), 1.0f) << "and to the last";
    // XFade 127: an almost linear fade over the whole distance.
    mux.set_param(0, 127);
    float w0 = mux.weight(0.0f, 0);
    float mid = mux.weight(0.5f * d, 0);
    float next = mux.weight(d, 0);
    EXPECT_EQ(w0, 1.0f);
    EXPECT_NEAR(mid, 0.5f, 0.05f);
    EXPECT_NEAR(next, 0.0f, 0.02f);
    // With a near-linear fade the two neighbours add up to about 1 midway, so the level hardly
    // dips. At XFade 0 the same sum is about 1.27.
    EXPECT_NEAR(mux.weight(0.5f * d, 0) + mux.weight(0.5f * d, 1), 1.0f, 0.1f);
}
