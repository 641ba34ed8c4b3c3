/*
 * Runs three sequencers on one shared step engine. In each module's tick, SeqCore::tick updates
 * the position and returns a Frame; the module reads the current step only if that frame is
 * active, and write_outputs adds the two tracks to their inputs. Knobs go to set_common first, and
 * just the ones it refuses reach the module's own settings. The engine needs one call per sample,
 * as its edges, its step delay and its park time are all counted in calls.
 */
#include "modules/seq/step_seq.hpp"

#include "modules/common/legacy_signal.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::seq::step_seq {

namespace {

enum : std::size_t { clk_in, rst_in, loop_in, park_in };

using common::logic;

// A trigger of an event step while its gate is open.
float trigger(float event, bool open) {
    return logic(event >= 0.5f && open);
}

// One step of the engine from the inputs "Clk", "Rst", "Loop" and "Park".
SeqCore::Frame step(SeqCore& core, std::span<const float> in, const Context& ctx) {
    return core.tick(in[clk_in], in[rst_in], in[loop_in], in[park_in], ctx);
}

// "Link", then the two tracks, each added to its input (4 and 5).
void write_outputs(const SeqCore::Frame& f, float a, float b, std::span<const float> in,
                   std::span<float> out) {
    out[0] = logic(f.link);
    out[1] = common::legacy_clamp(a + in[4]);
    out[2] = common::legacy_clamp(b + in[5]);
}

// A step knob 0..127 as a signal: 127 is a full 0.25; otherwise bipolar around
// 64 in semitone steps, or unipolar from 0.
float step_signal(float value, bool bipolar) {
    const float v = numeric::clamp(value, 0.0f, 127.0f);
    if (v >= 127.0f)
        return common::legacy_high;
    return bipolar ? (v - 64.0f) / 256.0f : v / 512.0f;
}

} // namespace

// Order matters: reset requests are taken first, then the move asked for by the previous sample's
// clock edge, and this sample's edge is stored for the next call. A reset therefore waits for a
// clock before the position goes to 0.
SeqCore::Frame SeqCore::tick(float clk, float rst, float loop, float park, const Context& ctx) {
    ticked = true;
    if (common::rising(rst, last_rst) || common::rising(loop, last_loop))
        reset_pending = true;
    if (park_counter != 0)
        reset_pending = false;

    // A step changes one sample after the clock edge.
    if (clock_seen) {
        if (reset_pending) {
            position = 0;
            reset_pending = false;
        } else {
            ++position;
        }
    }
    // Length + 1 is at most 16, so the stopped position 17 never wraps here; a stopped sequence
    // waits for a reset or for Cycles to be switched on.
    if (cycles && position == length + 1)
        position = 0;
    const bool clock = common::rising(clk, last_clk);
    clock_seen = clock;

    Frame f;
    // Clocks while stopped go from 17 to 18 and back to 17, with the link held high.
    if (position > length) {
        position = stopped;
        f.link = true;
    } else if (clock) {
        // With Length 3 the link goes high on the clock edge that ends step 3, one sample before
        // the position moves.
        f.link = position > (length > 0 ? length - 1 : 0);
    } else {
        f.link = reset_pending;
    }

    if (common::rising(park, last_park)) {
        reset_pending = false;
        position = stopped;
        // At 48 kHz this is 8 samples, during which new reset and loop edges are dropped.
        park_counter =
            numeric::sat_cast<std::uint32_t>(numeric::round_half_away(4.0f * ctx.rate / 24000.0f));
    } else if (park_counter > 0) {
        --park_counter;
    }

    f.active = position < 16;
    // gate_clock still holds the previous sample's clock, so the gate opens in the same sample as
    // the delayed step change.
    f.open_a = gate_clock > 0.0f || !gate_a;
    f.open_b = gate_clock > 0.0f || !gate_b;
    gate_clock = clk;
    last_clk = clk;
    last_rst = rst;
    last_loop = loop;
    last_park = park;
    return f;
}

bool SeqCore::set_common(std::size_t knob, float value) {
    if (knob < 16) {
        steps[knob].value = value;
    } else if (knob < 32) {
        steps[knob - 16].event = value;
    } else if (knob == 32) {
        const bool on = common::switched_on(value);
        // Before the first tick the knob chooses the starting state; afterwards only a change from
        // off to on moves the position.
        if (!ticked)
            position = on ? 0 : stopped;
        else if (on && !cycles)
            position = 0;
        cycles = on;
    } else if (knob == 33) {
        length = std::min(common::selector(value), 15u);
    } else {
        return false;
    }
    return true;
}

void SeqCore::lights(std::span<float> out) const {
    for (std::size_t i = 0; i < 16 && i < out.size(); ++i)
        out[i] = i == position ? 1.0f : 0.0f;
    if (out.size() > 16)
        out[16] = position > 15 ? 1.0f : 0.0f;
}

void SeqLevel::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const SeqCore::Frame f = step(core_, in, ctx);
    float value = 0.0f, trig = 0.0f;
    if (f.active) {
        const SeqCore::Step& s = core_.steps[core_.position];
        value = step_signal(s.value, bipolar_);
        trig = trigger(s.event, f.open_b);
    }
    write_outputs(f, value, trig, in, out);
}

KEL_FRAMES_BY_TICK(SeqLevel, 6, 3)

void SeqLevel::set_param(std::size_t knob, float value) {
    if (core_.set_common(knob, value))
        return;
    if (knob == 34)
        bipolar_ = value < 0.5f;
    else if (knob == 35)
        core_.gate_b = value < 0.5f;
}

SeqNote::SeqNote() {
    // 64 is the centre of the bipolar scale, so fresh steps give 0.
    for (auto& s : core_.steps)
        s.value = 64.0f;
}

void SeqNote::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const SeqCore::Frame f = step(core_, in, ctx);
    // Recording: after "Rec" has been high for a moment, the playing step takes "RecVal".
    record_timer_ = in[7] > 0.0f ? record_timer_ + ctx.dt : 0.0f;
    if (record_timer_ >= 0.040666666f && f.active) {
        // Inverse of the bipolar step_signal, with rounding: 0.046875 gives 12 + 64.5, floored to
        // note 76.
        const float note = std::floor(in[6] * 256.0f + 64.5f);
        core_.steps[core_.position].value = numeric::clamp(note, 0.0f, 127.0f);
    }
    // The step is read after recording, so a new note is heard in the same sample.
    float note = 0.0f, trig = 0.0f;
    if (f.active) {
        const SeqCore::Step& s = core_.steps[core_.position];
        note = step_signal(s.value, true);
        trig = trigger(s.event, f.open_b);
    }
    write_outputs(f, note, trig, in, out);
}

KEL_FRAMES_BY_TICK(SeqNote, 8, 3)

void SeqNote::set_param(std::size_t knob, float value) {
    if (core_.set_common(knob, value))
        return;
    if (knob == 34)
        core_.gate_b = value < 0.5f;
}

SeqEvent::SeqEvent() {
    // Track 1 holds events here, so its triggers follow the clock from the start.
    core_.gate_a = true;
}

void SeqEvent::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const SeqCore::Frame f = step(core_, in, ctx);
    float t1 = 0.0f, t2 = 0.0f;
    if (f.active) {
        const SeqCore::Step& s = core_.steps[core_.position];
        t1 = trigger(s.value, f.open_a);
        t2 = trigger(s.event, f.open_b);
    }
    write_outputs(f, t1, t2, in, out);
}

KEL_FRAMES_BY_TICK(SeqEvent, 6, 3)

void SeqEvent::set_param(std::size_t knob, float value) {
    if (core_.set_common(knob, value))
        return;
    if (knob == 34)
        core_.gate_a = value < 0.5f;
    else if (knob == 35)
        core_.gate_b = value < 0.5f;
}

} // namespace rovivev::modules::seq::step_seq
