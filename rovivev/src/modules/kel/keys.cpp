/*
 * Turns the voice's own note or one held key from the context into pitch, gate, trigger, velocity
 * and release volts, comparing gate and note with the previous tick to decide when a pulse starts.
 */
#include "modules/kel/keys.hpp"

#include <algorithm>

namespace rovivev::modules::kel::keys {

void Keys::set_param(std::size_t knob, float value) {
    if (knob == 0)
        source_ = std::min<std::uint32_t>(choice_index(value), high);
}

void Keys::tick(std::span<const float> /*in*/, std::span<float> out, const Context& ctx) {
    float volts, note, velocity, gate, release;
    if (source_ == voice) {
        volts = key_volts(ctx);
        note = ctx.note;
        velocity = ctx.velocity;
        gate = ctx.gate;
        release = 10.0f * ctx.release_velocity;
    } else {
        const HeldKey& key = source_ == last  ? ctx.last_key
                             : source_ == low ? ctx.lowest_key
                                              : ctx.highest_key;
        // Note 60 is 0 V and an octave is 1 V: note 72 without bend gives 1 V.
        volts = (key.note + ctx.bend_semitones - 60.0f) / 12.0f;
        note = key.note;
        velocity = key.velocity;
        gate = ctx.held_gate;
        release = 0.0f;
    }

    const bool high = gate > 0.5f;
    // A held-key source also retriggers when its note changes under a high gate, as in legato
    // play; the voice source needs a new gate rise.
    if (high && (!gate_was_high_ || (source_ != voice && note != previous_note_)))
        trig_.start(ctx.rate);
    gate_was_high_ = high;
    previous_note_ = note;

    out[0] = volts;
    out[1] = gate_volts(high);
    out[2] = trig_.step();
    out[3] = 10.0f * velocity;
    out[4] = release;
}

} // namespace rovivev::modules::kel::keys
