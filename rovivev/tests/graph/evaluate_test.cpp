/*
 * Runs small graphs sample by sample and checks what evaluation leaves in the modules, the voice
 * context and the channel buffers. Each test adds fixture modules, cables them, calls prepare()
 * and then drives them through set_patch_param() and run() or process_from(). A fixture source
 * puts its knob value on its output, so setting that knob chooses the signal a cable carries.
 * Results are read from the probes, which record what a module received, and from the graph's
 * public state.
 */
#include "support/test_graph.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace rovivev;
using namespace rovivev::testkit;

namespace {

// The wide knob range lets a test send negative signals and several volts. The legacy flag selects
// the signal family, which decides how a cable scales the value.
FixtureSpec source(const std::string& kind, bool legacy = false) {
    FixtureSpec s(kind, 0, 1, 1);
    s.legacy = legacy;
    s.params[0].min = -100.0f;
    s.params[0].max = 100.0f;
    return s;
}

// A module with one knob 0..1 that cables drive.
FixtureSpec target(spec::Scaling scaling = spec::Scaling::linear, float min = 0.0f,
                   float max = 1.0f, spec::Mapping mapping = spec::Mapping::direct()) {
    FixtureSpec s("test/Target", 0, 1, 1);
    s.params[0].min = min;
    s.params[0].max = max;
    // The knob rests at the bottom of its range, so whatever a test reads above min came from a
    // cable or a new base.
    s.params[0].default_ = min;
    s.params[0].scaling = scaling;
    s.params[0].mapping = mapping;
    return s;
}

} // namespace

TEST(GraphEval, NoFramesEvaluatesNothing) {
    TestGraph t;
    std::size_t out = t.add(FixtureSpec("test/Out", 2, 0).keep(), {.role = module::output});
    t.g.prepare();
    // Starts with stale bits set, because the mask has to be cleared even when no frame is
    // evaluated.
    t.g.channel_mask = 0xff;
    graph::ChannelBuffers buffers(4);
    EXPECT_EQ(t.run(0, buffers), 0.0f);
    EXPECT_EQ(t.g.channel_mask, 0u);
    EXPECT_EQ(t.probes[out]->ticks, 0u);
    EXPECT_EQ(t.g.ctx.sample_count, 0u);
}

TEST(GraphEval, OutputModulesWriteChannelsAndNothingNonFiniteLeaves) {
    TestGraph t;
    std::size_t a = t.add(source("test/A").keep());
    std::size_t b = t.add(source("test/B").keep());
    std::size_t c = t.add(source("test/C").keep());
    std::size_t out = t.add(FixtureSpec("test/Out", 3, 0).keep(), {.role = module::output});
    t.cable(a, 0, out, 0);
    t.cable(b, 0, out, 1);
    t.cable(c, 0, out, 2);
    t.g.prepare();
    t.g.set_patch_param(a, 0, -0.75f);
    t.g.set_patch_param(b, 0, 0.0f); // writes 0: no bit
    t.g.set_patch_param(c, 0, std::nanf(""));
    graph::ChannelBuffers buffers(2);
    buffers.channels[0] = {1.0f, 1.0f};
    float peak = t.run(2, buffers);
    // The peak measures what the modules write, |-0.75|, not the mixed buffer, which ends at 1 -
    // 0.75 = 0.25.
    EXPECT_EQ(peak, 0.75f);
    EXPECT_EQ(buffers.channels[0], (std::vector<float>{0.25f, 0.25f})); // added, not replaced
    EXPECT_EQ(buffers.channels[1], (std::vector<float>{0.0f, 0.0f}));
    // The NaN marks its channel as written but reaches the buffer as silence.
    EXPECT_EQ(buffers.channels[2], (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(t.g.channel_mask, 0b101u);
    // Infinity has to be silenced like NaN. Channel 2 still holds 0 from the first run, so adding
    // silence must leave it at 0.
    t.g.set_patch_param(c, 0, INFINITY);
    t.run(2, buffers);
    EXPECT_EQ(buffers.channels[2][0], 0.0f);
}

TEST(GraphEval, InputModulesReadTheChannelFrame) {
    TestGraph t;
    std::size_t in = t.add(FixtureSpec("test/In", 0, 2).keep(), {.role = module::input});
    t.g.prepare();
    ASSERT_TRUE(t.g.reads_channels);
    graph::ChannelBuffers inputs(4), out(2);
    inputs.channels[1] = {0.0f, 0.0f, 5.0f, 6.0f};
    // Reads two frames starting at frame 2. The last one, frame 3, stays in the output slots and
    // the context, hence 6. If the start offset were ignored, the value left would be 0 from frame
    // 1.
    t.g.process_from(&inputs, 2, 2, out);
    EXPECT_EQ(t.g.outputs_of(in)[1], 6.0f);
    EXPECT_EQ(t.g.ctx.channels[1], 6.0f);
}

TEST(GraphEval, RetriggerDropsTheGateForOneSample) {
    TestGraph t;
    t.add(source("test/A").keep());
    t.g.prepare();
    t.g.ctx.gate = 1.0f;
    // Event 2 is the retrigger: one sample sees the gate at 0, then the gate returns to 1 and the
    // event clears itself. Blocks of one frame make the gap visible, as a longer block would end
    // with the gate already restored.
    t.g.gate_event = 2;
    graph::ChannelBuffers out(1);
    t.run(1, out);
    EXPECT_EQ(t.g.ctx.gate, 0.0f);
    t.run(1, out);
    EXPECT_EQ(t.g.ctx.gate, 1.0f);
    EXPECT_EQ(t.g.gate_event, 0);
}

TEST(GraphEval, GlideDecaysToZeroAndStops) {
    TestGraph t(1000.0f);
    t.add(source("test/A").keep());
    t.g.prepare();
    t.g.ctx.note = 60.0f;
    t.g.ctx.glide = 12.0f;
    // At 1000 Hz a rate of 12 per second takes 0.012 off each sample, so a glide of 12 lasts 1000
    // samples. About 0.12 is left after 990, and the next 11 go one sample past the end to allow
    // for rounding.
    t.g.glide_rate = 12.0f;
    graph::ChannelBuffers out(1000);
    t.run(990, out);
    EXPECT_GT(t.g.ctx.glide, 0.0f);
    // The remaining glide is added to the note before note 64 is subtracted as the zero point.
    // With the glide gone, note 60 gives (60 - 64) / 256.
    EXPECT_NEAR(t.g.ctx.pitch, (60.0f + t.g.ctx.glide - 64.0f) / 256.0f, 1e-6);
    t.run(11, out);
    EXPECT_EQ(t.g.ctx.glide, 0.0f);
    EXPECT_FLOAT_EQ(t.g.ctx.pitch, -4.0f / 256.0f);
    // Once it is 0 the voice operations own the pitch again.
    t.g.ctx.pitch = 0.5f;
    t.run(5, out);
    EXPECT_EQ(t.g.ctx.pitch, 0.5f);
}

TEST(GraphEval, VibratoFromTheWheel) {
    TestGraph t(1000.0f);
    t.add(source("test/A").keep());
    t.g.prepare();
    // With source 2 the wheel scales the depth: 1.0 x 0.5 gives a swing of half a unit either way.
    t.g.vibrato_source = 2;
    t.g.vibrato_depth = 1.0f;
    t.g.vibrato_rate = 4.0f;
    t.g.ctx.wheel = 0.5f;
    float lo = 0.0f, hi = 0.0f;
    graph::ChannelBuffers out(1);
    // At 1000 Hz and a rate of 4, 250 samples make one full cycle, so both extremes are met.
    // Running one frame at a time lets the loop see the vibrato of each sample.
    for (int i = 0; i < 250; ++i) {
        t.run(1, out);
        lo = std::min(lo, t.g.ctx.vibrato);
        hi = std::max(hi, t.g.ctx.vibrato);
    }
    EXPECT_NEAR(hi, 0.5f, 1e-4);
    EXPECT_NEAR(lo, -0.5f, 1e-4);
    EXPECT_FLOAT_EQ(t.g.ctx.pitch, (64.0f + t.g.ctx.vibrato - 64.0f) / 256.0f);
    // Wheel back to 0: the vibrato returns to 0 and the pitch with it.
    t.g.ctx.wheel = 0.0f;
    t.run(2, out);
    EXPECT_EQ(t.g.ctx.vibrato, 0.0f);
    EXPECT_EQ(t.g.ctx.pitch, 0.0f);
}

TEST(GraphEval, ClockAdvancesWhileRunning) {
    TestGraph t(1000.0f);
    t.add(source("test/A").keep());
    t.g.prepare();
    graph::ChannelBuffers out(500);
    t.run(500, out);
    EXPECT_EQ(t.g.ctx.sample_count, 500u);
    EXPECT_NEAR(t.g.ctx.beat, 1.0, 1e-6); // 120 bpm: two beats a second
    // Evaluation goes on while the transport is stopped, but the beat must hold. Had it kept
    // counting, these 500 samples would bring it to 2.
    t.g.ctx.running = false;
    t.run(500, out);
    EXPECT_NEAR(t.g.ctx.beat, 1.0, 1e-6);
}

TEST(GraphEval, CablesIntoKnobsMoveThemByAmountAndFamily) {
    // A volt signal moves a knob by signal x amount / 10 of its range, and a legacy one is first
    // multiplied by 64/3. The sum is made on the knob's position, before the taper: half way
    // between 20 and 18000 on the exponential knob is the geometric mean, 600. For the stepped
    // knob 3 V gives 0.3 x 4 = 1.2, which rounds to 1.
    struct Case {
        const char* what;
        bool legacy_source;
        float signal;
        float amount;
        FixtureSpec knob;
        float expect; // the real value the module receives
    } cases[] = {
        {"5 V at amount 1 moves half the range", false, 5.0f, 1.0f, target(), 0.5f},
        {"a negative amount, clamped at the bottom", false, 5.0f, -1.0f, target(), 0.0f},
        {"legacy 0.25 moves 64/3/10 of it", true, 0.25f, 1.0f, target(), 0.25f * 64.0f / 30.0f},
        {"legacy 1 is clamped at the top", true, 1.0f, 1.0f, target(), 1.0f},
        {"exponential taper", false, 5.0f, 1.0f,
         target(spec::Scaling::exponential, 20.0f, 18000.0f), std::sqrt(20.0f * 18000.0f)},
        {"plain stepped knobs are rounded by to_real", false, 3.0f, 1.0f,
         target(spec::Scaling::stepped, 0.0f, 4.0f, spec::Mapping::plain()), 1.0f},
    };
    for (const Case& c : cases) {
        TestGraph t;
        std::size_t src = t.add(source("test/Src", c.legacy_source).keep());
        std::size_t dst = t.add(c.knob.keep());
        t.knob_cable(src, 0, dst, 0, c.amount);
        t.g.prepare();
        t.g.set_patch_param(src, 0, c.signal);
        t.run();
        // The tolerance is relative, as the expected values run from 0 to 600. The small constant
        // keeps it above zero for the case that expects 0.
        EXPECT_NEAR(t.probes[dst]->params[0], c.expect, 2e-3 * std::fabs(c.expect) + 1e-6)
            << c.what;
    }
}

TEST(GraphEval, KnobModulationSetsTheKnobOnlyWhenItMoves) {
    TestGraph t;
    std::size_t a = t.add(source("test/A").keep());
    std::size_t b = t.add(source("test/B").keep());
    std::size_t dst = t.add(target().keep());
    t.knob_cable(a, 0, dst, 0, 1.0f);
    t.knob_cable(b, 0, dst, 0, 0.5f); // sources add up
    t.g.prepare();
    t.g.set_patch_param(a, 0, 1.0f);
    t.g.set_patch_param(b, 0, 2.0f);
    Probe& p = *t.probes[dst];
    int before = p.set_param_calls[0];
    t.run(10);
    // The sum is 1 x 1 + 2 x 0.5 = 2 V, or 0.2 of the range. It stays the same for ten samples, so
    // the module gets one call and not ten.
    EXPECT_EQ(p.set_param_calls[0], before + 1);
    EXPECT_FLOAT_EQ(p.params[0], 0.2f);
    // A new base applies at once and the cables apply around it in the next sample.
    t.g.set_patch_param(dst, 0, 0.5f);
    EXPECT_EQ(p.params[0], 0.5f);
    t.run(3);
    // One call came from setting the base and one from the first sample, which applied 0.5 + 0.2.
    // The other two samples found nothing changed.
    EXPECT_EQ(p.set_param_calls[0], before + 3);
    EXPECT_FLOAT_EQ(p.params[0], 0.7f);
    // A changed amount changes the factor of that cable only.
    EXPECT_TRUE(t.g.set_amount(b, 0, dst, 0, 0.0f));
    // No cable ends at knob 1, so the call reports false and changes nothing for the cables that
    // exist.
    EXPECT_FALSE(t.g.set_amount(b, 0, dst, 1, 0.0f));
    t.run();
    EXPECT_FLOAT_EQ(p.params[0], 0.6f);
    // A signal that is not a number leaves the knob at its base.
    t.g.set_patch_param(a, 0, std::nanf(""));
    t.run();
    EXPECT_FLOAT_EQ(p.params[0], 0.5f);
}

TEST(GraphEval, InputAmountsChangeLive) {
    TestGraph t;
    std::size_t src = t.add(source("test/Src", true).keep());
    FixtureSpec volt("test/Volt", 1, 1);
    volt.inputs[0].pitch = true;
    std::size_t dst = t.add(volt.keep());
    FixtureSpec legacy_pitch = source("test/Legacy", true);
    legacy_pitch.outputs[0].pitch = true;
    t.cable(src, 0, dst, 0, 1.0f);
    t.g.prepare();
    t.g.set_patch_param(src, 0, 1.0f);
    // The cable was made with amount 1. The new amount has to reach evaluation without another
    // prepare().
    EXPECT_TRUE(t.g.set_input_amount(src, 0, dst, 0, 9.0f)); // clamped to 4
    EXPECT_EQ(t.g.port_links[0].amount, 4.0f);
    EXPECT_FALSE(t.g.set_input_amount(src, 0, dst, 1, 1.0f));
    t.run();
    // The scale is 64/3 without the pitch offset of 1/3, because the input is marked as pitch but
    // the source's output is not.
    EXPECT_FLOAT_EQ(t.probes[dst]->last_in[0], 4.0f * 64.0f / 3.0f);
}

TEST(GraphEval, MidiFromSendersWithTheirFrame) {
    TestGraph t;
    std::size_t src = t.add(source("test/Src").keep());
    std::size_t snd = t.add(FixtureSpec("test/Send", 1, 1).keep(), {.sends_midi = true});
    t.cable(src, 0, snd, 0);
    t.g.prepare();
    graph::ChannelBuffers out(8);
    t.run(2, out);
    EXPECT_TRUE(t.g.midi_out.empty());
    t.g.set_patch_param(src, 0, 1.0f);
    t.run(3, out);
    // The sender emits one message per sample while its input is 1, and none while it is 0. Each
    // carries the frame it was made in, so the third has time 2.
    ASSERT_EQ(t.g.midi_out.size(), 3u);
    EXPECT_EQ(t.g.midi_out[2].time, 2u);
    EXPECT_EQ(t.g.midi_out[0].message().size(), 3u);
    // 0x90 is the MIDI status byte of a note-on on the first channel.
    EXPECT_EQ(t.g.midi_out[0].bytes[0], 0x90);
    // A full list drops what does not fit.
    std::size_t cap = t.g.midi_out.capacity();
    // Ten samples more than the list can hold, so it must fill up. Growing the list instead would
    // allocate, which the trap around the run catches.
    graph::ChannelBuffers lots(cap + 10);
    EXPECT_NO_HEAP(t.run(cap + 10, lots));
    EXPECT_EQ(t.g.midi_out.size(), cap);
}

TEST(GraphEval, LegacyLightsAndMeters) {
    TestGraph t;
    std::size_t src = t.add(source("test/Src", true).keep());
    FixtureSpec in4("In4", 1, 4);
    in4.legacy = true;
    in4.legacy_type = 171;
    std::size_t meters = t.add(in4.keep());
    FixtureSpec mux("Mux18", 2, 8);
    mux.legacy = true;
    mux.legacy_type = 21;
    std::size_t steps = t.add(mux.keep());
    FixtureSpec env("EnvD", 1, 2);
    env.legacy = true;
    env.legacy_type = 55;
    std::size_t level = t.add(env.keep());
    // The same legacy type as the meters module, but with lights of its own. Those must win over
    // the lights derived from the type.
    std::size_t own = t.add(in4.keep(), {.n_lights = 3});
    t.cable(src, 0, meters, 0);
    t.cable(src, 0, steps, 1);
    t.cable(src, 0, level, 0);
    t.g.prepare();

    t.g.set_patch_param(src, 0, 0.1f);
    t.run();
    // Starts at -1 so that a light which was not written shows up as a failure.
    std::vector<float> v(4, -1.0f);
    t.g.lights(meters, v);
    for (float x : v)
        EXPECT_NEAR(x, 7.0f / 12.0f, 1e-5);
    // Meters fall with a quarter-second time constant once the signal is gone.
    t.g.set_patch_param(src, 0, 0.0f);
    t.run(12000); // 0.25 s
    // The stored meter value is the plain signal level, 0.1 falling to about 0.037. lights() maps
    // it to the display scale, which is why 0.1 showed as 7/12 above.
    EXPECT_NEAR(t.g.meter_values[0], 0.1f * std::exp(-1.0f), 1e-4);

    struct Step {
        float input;
        std::size_t lit;
    } step_cases[] = {{3.0f / 64.0f, 3}, {7.0f / 64.0f, 7}, {0.5f, 7}, {-1.0f, 0}, {0.0f, 0}};
    for (const Step& s : step_cases) {
        t.g.set_patch_param(src, 0, s.input);
        t.run();
        std::vector<float> leds(8, -1.0f);
        t.g.lights(steps, leds);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(leds[i], i == s.lit ? 1.0f : 0.0f) << s.input << " step " << i;
    }

    t.g.set_patch_param(src, 0, 0.125f);
    t.run();
    // One entry more than this module has lights, to check that lights() leaves the surplus alone.
    std::vector<float> lv(2, -1.0f);
    t.g.lights(level, lv);
    EXPECT_EQ(lv[0], 0.5f);  // 4 x the output
    EXPECT_EQ(lv[1], -1.0f); // beyond the descriptors: untouched
    std::vector<float> mine(3, 0.0f);
    t.g.lights(own, mine);
    EXPECT_EQ(mine, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// Covers the two ways a knob can appear to move: an input that adds to it inside the module, and a
// cable plugged into the knob itself.
TEST(GraphEval, KnobPositionsForTheEditor) {
    TestGraph t;
    std::size_t src = t.add(source("test/Src", true).keep());
    FixtureSpec osc("OscA", 2, 1, 3);
    osc.legacy = true;
    osc.params[0].max = 127.0f;
    osc.params[0].default_ = 64.0f;
    osc.inputs[0].knob = 0;
    osc.inputs[0].adds = 256.0f;
    osc.inputs[1].knob = 1;
    osc.inputs[1].adds = 1.0f; // not connected: no movement
    std::size_t m = t.add(osc.keep());
    t.cable(src, 0, m, 0);
    t.knob_cable(src, 0, m, 2, 1.0f);
    t.g.prepare();
    t.g.set_patch_param(src, 0, 1.0f / 256.0f);
    t.run();
    graph::KnobPositions k;
    // k is built beforehand so that the trap covers both the query and the assignment.
    EXPECT_NO_HEAP(k = t.g.knob_positions(m));
    ASSERT_TRUE(k.position(0).has_value());
    // The input adds 1/256 x 256 = 1 to the knob's base of 64, and the position is that sum over
    // the range of 127.
    EXPECT_NEAR(*k.position(0), (64.0f + 1.0f) / 127.0f, 1e-5);
    EXPECT_FALSE(k.reports(1));
    ASSERT_TRUE(k.position(2).has_value());
    // A knob cable scales by its source's family, so the legacy factor 64/3 applies here although
    // the target is legacy too: 1/256 x 64/3 / 10 is about 0.0083.
    EXPECT_NEAR(*k.position(2), 64.0f / 3.0f / 10.0f / 256.0f, 1e-6);
    EXPECT_EQ(k.movements().size(), 1u);
}

// Puts knob cables, meters, MIDI and output channels into one graph, so that each of these paths
// runs under the allocation trap. Live edits between the two blocks are trapped as well.
TEST(GraphEval, EvaluationNeverTouchesTheHeap) {
    TestGraph t;
    std::size_t src = t.add(source("test/Src").keep());
    std::size_t lfo = t.add(source("test/Lfo", true).keep());
    std::size_t dst = t.add(target().keep());
    FixtureSpec in4("In4", 1, 4);
    in4.legacy = true;
    in4.legacy_type = 171;
    std::size_t meters = t.add(in4.keep());
    std::size_t snd = t.add(FixtureSpec("test/Send", 1, 1).keep(), {.sends_midi = true});
    std::size_t out = t.add(FixtureSpec("test/Out", 2, 0).keep(), {.role = module::output});
    t.knob_cable(lfo, 0, dst, 0, 0.5f);
    t.cable(src, 0, meters, 0);
    t.cable(src, 0, snd, 0);
    t.cable(dst, 0, out, 0);
    t.cable(src, 0, out, 1);
    t.g.prepare();
    // Buffers and the light values are allocated here, outside the trapped calls.
    graph::ChannelBuffers in(256), buffers(256);
    std::vector<float> values(8);
    EXPECT_NO_HEAP(t.g.set_patch_param(src, 0, 1.0f));
    EXPECT_NO_HEAP(t.g.process_from(&in, 0, 256, buffers));
    EXPECT_NO_HEAP(t.g.set_patch_param(lfo, 0, 0.3f));
    EXPECT_NO_HEAP(t.g.set_amount(lfo, 0, dst, 0, 1.0f));
    EXPECT_NO_HEAP(t.g.set_input_amount(src, 0, out, 1, 0.5f));
    EXPECT_NO_HEAP(t.g.process_from(&in, 0, 256, buffers));
    EXPECT_NO_HEAP(t.g.lights(meters, values));
    EXPECT_NO_HEAP(t.g.knob_positions(dst));
    // One message per frame over two blocks of 256. The second block appends to the first, and the
    // list's reserve must hold all 512 without growing.
    EXPECT_EQ(t.g.midi_out.size(), 512u);
    // Shows that the output module really wrote, so the trapped runs did real work.
    EXPECT_NE(t.g.channel_mask, 0u);
}
