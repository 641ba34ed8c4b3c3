#pragma once

// The state-variable section of the legacy filters.

#include <cstddef>
#include <cstdint>

namespace rovivev::modules::filter::flt_nord {

enum class Type : std::uint8_t { lowpass = 0, bandpass = 1, highpass = 2, notch = 3 };

// The knobs FltNord and FltMulti share: 0 Freq, 1 PitchMod (FreqMod), 2 KBT,
// 3 GC, 4 Res, 5 Slope, 6 On.
struct SvfKnobs {
    float cutoff = 1046.5022f;
    float pitch_mod = 0.0f;
    float kbt = 0.0f;
    float res = 0.0f;
    bool gc = true;
    bool slope = true;
    bool on = true;

    // Stores knob 0..6; false for any other knob.
    bool set(std::size_t knob, float v);
};

// h0 is the previous sample's half input.
struct Section {
    float h0 = 0.0f, lp = 0.0f, bp = 0.0f, hp = 0.0f;
};

// The states around one step, for callers that take several outputs.
struct Step {
    float lp_old, lp, bp, hp;
};

// One step on the half input h with coefficient f and damping v; `notch`
// feeds the high-pass state from the low-pass instead of (1 - f) U.
Step step(Section& s, float h, float f, float v, bool notch);

// The section's output of one type for input x.
float output(Type type, Section& s, float x, float f, float v);

// The outputs of one step by type: 0 low-, 1 band-, 2 and 3 high-pass.
float pick(Type type, const Step& st, float f);

} // namespace rovivev::modules::filter::flt_nord
