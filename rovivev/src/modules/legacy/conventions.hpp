#pragma once

// What the legacy audio kinds share: how knob values are stored, the signal
// clip, the rising edge of sync, trigger and clock inputs, the modulation
// amount curve, the pitch rule and pitch knobs of the pitched kinds, the phase
// accumulator and the band-limited unit waves of the oscillators.
//
// Knob values arrive already converted by the knob's scaling. A continuous
// knob is kept as the float it receives; a toggle is on at 0.5 and above; a
// selector is clamped to 0..255 and truncated to a byte.

#include "modules/common/legacy_signal.hpp"
#include "rovivev/numeric.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace rovivev::modules::legacy {

// The largest value a clipping kind writes: 1 - 2^-23.
inline constexpr float clip_hi = common::legacy_top;

// Limits a signal to -1 .. 1 - 2^-23 (NaN gives -1).
inline float clip(float v) {
    return common::legacy_clamp(v);
}
inline double clip(double v) {
    return common::legacy_clamp(v);
}

// A toggle knob: on at 0.5 and above; NaN is off.
inline bool flag(float v) {
    return v >= 0.5f;
}

// A rising edge of a sync, trigger or clock input: above 0 now and at most 0
// before; a NaN on either side is no edge.
inline bool rising_edge(float now, float before) {
    return now > 0.0f && before <= 0.0f;
}

// A selector knob or mode: clamped to 0..255 and truncated toward zero.
inline std::uint8_t byte(float v) {
    return numeric::sat_cast<std::uint8_t>(v);
}

// A selector limited to its last choice.
inline std::uint8_t byte_max(float v, std::uint8_t last) {
    std::uint8_t b = byte(v);
    return b < last ? b : last;
}

// y - floor(y), kept inside [0, 1) also where rounding would give 1.
inline double frac(double y) {
    // A phase a step past its last value, by branches that the chain of
    // samples need not wait for, as floor's arithmetic would make it.
    if (y > 0.0 && y < 1.0)
        return y;
    if (y >= 1.0 && y < 2.0)
        return y - 1.0;
    double r = y - std::floor(y);
    return r < 1.0 ? r : 0.0;
}

// The 96 kHz reference rate the legacy kinds state their constants for.
inline constexpr double reference_rate = 96000.0;

// The frequency of key 64 (E4), the float nearest to it.
inline constexpr float e4_hz = 329.6275634765625f;

} // namespace rovivev::modules::legacy

namespace rovivev::modules::osc {

// The modulation depth curve of the legacy amount knobs:
// a(v) = 0.01 x + 0.99 x^3 with x = v/127 (0 at 0, 1 at 127).
float amount_curve(float v);

// The knobs of the legacy pitch rule, as stored.
struct PitchKnobs {
    float coarse = 64.0f;
    float fine = 64.0f;
    bool kbt = true;
    float pitch_mod = 0.0f;
    std::uint8_t tune_mode = 0;
};

struct PitchHz {
    float hz = 0.0f;
    // The semitone sum of inputs and key (without Coarse), held at -64..64.
    float m = 0.0f;
};

// The legacy oscillator frequency: `pitch_in` is the Pitch input, `mod_in` the
// pitch modulation input (scaled by a(PitchMod)), `key` the context's pitch.
PitchHz legacy_pitch_hz(const PitchKnobs& k, float pitch_in, float mod_in, float key);

// legacy_pitch_hz with its last result kept: recomputed only when a knob, an
// input or the key changes bit for bit, so a held note costs no exponentials.
class PitchMemo {
public:
    PitchHz operator()(const PitchKnobs& k, float pitch_in, float mod_in, float key) {
        const std::array<std::uint32_t, 8> now{std::bit_cast<std::uint32_t>(k.coarse),
                                               std::bit_cast<std::uint32_t>(k.fine),
                                               std::uint32_t{k.kbt},
                                               std::bit_cast<std::uint32_t>(k.pitch_mod),
                                               std::uint32_t{k.tune_mode},
                                               std::bit_cast<std::uint32_t>(pitch_in),
                                               std::bit_cast<std::uint32_t>(mod_in),
                                               std::bit_cast<std::uint32_t>(key)};
        if (!valid_ || now != args_) {
            args_ = now;
            valid_ = true;
            result_ = legacy_pitch_hz(k, pitch_in, mod_in, key);
        }
        return result_;
    }

private:
    std::array<std::uint32_t, 8> args_{};
    bool valid_ = false;
    PitchHz result_;
};

// Where a pitched kind keeps its pitch knobs; `no_knob` for one it lacks.
inline constexpr std::size_t no_knob = static_cast<std::size_t>(-1);
struct PitchKnobAt {
    std::size_t coarse = 0;
    std::size_t fine = 1;
    std::size_t kbt = 2;
    std::size_t pitch_mod = no_knob;
    std::size_t tune_mode = no_knob;
};

// Stores `knob` when it is one of the pitch knobs at `at`; false otherwise.
inline bool set_pitch_knob(PitchKnobs& k, const PitchKnobAt& at, std::size_t knob, float v) {
    if (knob == at.coarse)
        k.coarse = v;
    else if (knob == at.fine)
        k.fine = v;
    else if (knob == at.kbt)
        k.kbt = legacy::flag(v);
    else if (knob == at.pitch_mod)
        k.pitch_mod = v;
    else if (knob == at.tune_mode)
        k.tune_mode = legacy::byte(v);
    else
        return false;
    return true;
}

// How far the pitch modulation input moves the Coarse knob, for the display.
inline float coarse_move(float pitch_mod, float mod_in) {
    return 256.0f * amount_curve(pitch_mod) * mod_in;
}

// The pitch of an FM oscillator and its linear FM in hertz: the FM input at
// a(FmAmount) times 96 kHz, following the pitch inputs and key when tracked.
struct FmHz {
    float f0, fm;
};
inline FmHz fm_hz(const PitchKnobs& k, float fm_amount, bool fm_track, float pitch_in, float mod_in,
                  float fm_in, float key) {
    PitchHz p = legacy_pitch_hz(k, pitch_in, mod_in, key);
    float fm = 96000.0f * amount_curve(fm_amount) * fm_in;
    if (fm_track)
        fm *= std::exp2(p.m / 12.0f);
    return {p.hz, fm};
}

// The phase increment of one sample, held at -0.5..0.5 (NaN gives -0.5).
inline double phase_step(double hz, double rate) {
    return numeric::clamp(hz / rate, -0.5, 0.5);
}

// Advances a phase in [0, 1) by a step of either sign.
inline double advance_phase(double phase, double step) {
    return legacy::frac(phase + step);
}

// The offset in semitones by which FM moves an oscillator's pitch, for the
// knob display: -128 when either frequency is not above 0.
float fm_semitones(float f0, float fm);

enum class Wave : std::uint8_t { Sine = 0, Triangle = 1, Saw = 2, Pulse = 3, SawPair = 4 };

// One sample of a unit waveform at `phase` whose edges are smoothed over one
// `step` so that it aliases little. `width` shapes Pulse and SawPair.
float render(Wave wave, float width, double phase, double step);

// The correction polynomials of `render` for smoothing width t (0 < t <= 0.5):
// the step residual and the corner residual at position x in [0, 1).
double step_residual(double x, double t);
double corner_residual(double x, double t);

} // namespace rovivev::modules::osc
