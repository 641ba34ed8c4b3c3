#pragma once

// Rates of the legacy LFOs (and the random generators that share them): the
// base frequency of a "Rate" knob in each range, the modulation in knob steps,
// and `rate_steps`, which turns a modulation back into a knob displacement for
// the editor's display of modulated knobs.

#include "rovivev/module.hpp"
#include "rovivev/numeric.hpp"

#include <array>
#include <cstddef>

namespace rovivev::modules::lfo {

// Cycles per four beats, by clock-multiplier index.
extern const std::array<float, 32> clock_multipliers;

// Beats per minute of a 0..127 tempo knob: 24 at 0, 88 at 32, 152 at 96, 214 at 127.
float knob_bpm(float r);

// The base frequency in hertz of a "Rate" knob in range 0..4; range 4 follows the
// tempo. Ranges above 4 count as 4.
float base_frequency(unsigned range, float rate, double tempo);

// The modulation curve of a "RateMod" knob: 0 at 0, 1 at 127, about 0.13 at 64.
float mod_curve(float rate_mod);

// A "KBT" knob of 0..4 as the keyboard factor 0..1.
inline float keyboard_knob(float v) {
    return numeric::clamp(v, 0.0f, 4.0f) * 0.25f;
}

// The modulation in knob steps of the key at its keyboard factor, "RateVar"
// at `curve`, the curve of its "RateMod" knob, and "RateIn"; on floats or on
// voices in lanes.
template <class T> T rate_mod_steps_at(T keyboard, T key, T curve, T rate_var, T rate_in) {
    return (keyboard * key + curve * rate_var + rate_in) * 256.0f;
}
inline float rate_mod_steps(float keyboard, float key, float rate_mod, float rate_var,
                            float rate_in) {
    return rate_mod_steps_at(keyboard, key, mod_curve(rate_mod), rate_var, rate_in);
}

// The frequency factor of a modulation of d knob steps (one step is a
// semitone), limited to -64..64 steps.
float mod_factor(float d);

// The frequency of a "Rate" knob in `range`, moved by a modulation of
// `steps` knob steps.
inline float modulated_frequency(unsigned range, float rate, double tempo, float steps) {
    return base_frequency(range, rate, tempo) * mod_factor(steps);
}

// The knob displacement, in knob steps, that a modulation of d steps amounts to
// at this range and "Rate" knob.
float rate_steps(unsigned range, float rate, float d);

// Reports how far "RateIn" (input 0) and, when the module has it, "RateVar"
// (input 1, already scaled by the modulation curve) move the "Rate" knob 0.
void report_rate_moves(unsigned range, float rate, float rate_in, float rate_var, bool has_rate_var,
                       module::KnobReport report);

} // namespace rovivev::modules::lfo
