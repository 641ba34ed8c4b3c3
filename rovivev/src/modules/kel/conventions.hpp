#pragma once

// What every kel module shares: volts, gates read through a Schmitt trigger,
// 1 ms trigger pulses, the voice key as a pitch voltage, the xorshift random
// source, tempo divisions and a few small signal helpers.
//
// Units: pitch is 1 V per octave with 0 V at C4, audio about +-5 V, control
// 0 to 10 V (bipolar LFO and noise +-5 V), gates and triggers 10 V.
//
// Everything here is real-time safe: no locks, no allocation.

#include "rovivev/context.hpp"
#include "rovivev/numeric.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace rovivev::modules::kel {

// --- Volts ---------------------------------------------------------------

inline constexpr float c4_hz = 261.62558f; // 0 V on a pitch input
inline constexpr float gate_high = 10.0f;  // a high gate or trigger
inline constexpr float gate_low = 0.0f;
// A channel-frame value times this is volts; volts divided by it is a frame value.
inline constexpr float volts_per_frame_unit = 21.333334f;

inline constexpr float pi = std::numbers::pi_v<float>;
inline constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// The voice's key as a pitch voltage: (note - 60)/12 plus bend, per-note pitch,
// glide and vibrato (the context holds pitch in 1/256-semitone units around note 64).
inline float key_volts(const Context& ctx) {
    return ctx.pitch * (64.0f / 3.0f) + 1.0f / 3.0f;
}

// The voice gate counts as held above 0.5.
inline bool key_held(const Context& ctx) {
    return ctx.gate > 0.5f;
}

// Frequency of a pitch voltage.
inline float volts_to_hz(float volts) {
    return c4_hz * std::exp2(volts);
}

// 10 V when on, 0 V when off.
inline float gate_volts(bool on) {
    return on ? gate_high : gate_low;
}

// --- Gates and triggers --------------------------------------------------

// A gate input: while low it turns high at 1 V or more, while high it turns low
// below 0.5 V. `step` feeds one sample and tells whether it rose.
struct Schmitt {
    bool high = false;

    bool step(float volts) {
        if (high) {
            if (volts < 0.5f)
                high = false;
            return false;
        }
        if (volts >= 1.0f) {
            high = true;
            return true;
        }
        return false;
    }
};

// The voice gate as an edge detector (held above 0.5).
struct KeyGate {
    bool held = false;

    // Feeds this sample's voice gate; true at the sample it becomes held.
    bool step(const Context& ctx) {
        bool was = held;
        held = key_held(ctx);
        return held && !was;
    }
};

// A trigger output: 10 V for ceil(rate/1000) samples after `start`.
struct Pulse {
    float left = 0.0f; // samples still high (a fraction counts as one)

    void start(float rate) { left = rate / 1000.0f; }

    // This sample's output; counts the pulse down.
    float step() {
        if (left > 0.0f) {
            left -= 1.0f;
            return gate_high;
        }
        return gate_low;
    }
};

// --- Random source -------------------------------------------------------

// 32-bit xorshift (shifts 13, 17, 5). Before any seed the state is 0x9e3779b9.
struct XorShift {
    static constexpr std::uint32_t golden = 0x9e3779b9u;

    std::uint32_t state = golden;

    // Seeds with s * 0x9e3779b9, lowest bit forced on (so the state is never 0).
    void seed(std::uint32_t s) { state = (s * golden) | 1u; }

    std::uint32_t next() {
        std::uint32_t x = state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state = x;
        return x;
    }

    // One draw in [0, 1]: the state converted to float, times 2^-32. The float
    // rounding makes states at or above 2^32 - 128 read as exactly 1.
    float uniform() { return static_cast<float>(next()) * 0x1p-32f; }

    // One draw in [-1, 1].
    float bipolar() { return 2.0f * uniform() - 1.0f; }
};

// --- Tempo ---------------------------------------------------------------

inline constexpr std::size_t division_count = 14;

// Note lengths in beats, by the choice index of a division knob: 8 bars down to
// 1/32, then the triplets and the dotted notes.
inline constexpr std::array<double, division_count> division_beats = {
    32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.5, 0.75,
};

// Beats of a division index; an index past the table reads as the last entry.
inline double division_to_beats(std::size_t index) {
    return division_beats[index < division_count ? index : division_count - 1];
}

// --- Knob values ---------------------------------------------------------

// A choice knob's whole value as an index: rounded, negatives and NaN give 0.
inline std::uint32_t choice_index(float value) {
    return numeric::sat_round<std::uint32_t>(value);
}

// An Off/On choice (or any switch-like knob): on at 0.5 and above.
inline bool switch_on(float value) {
    return value >= 0.5f;
}

// The flag of one input from a set_connected call; a missing flag is unpatched.
template <class Flags> bool patched(const Flags& flags, std::size_t input) {
    return input < flags.size() && flags[input];
}

// The Tune (semitones), Fine (cents) and KBT knobs 0..2 of the pitched kinds.
struct Tuning {
    float tune = 0.0f;
    float fine = 0.0f;
    bool kbt = true;

    // Stores knob 0..2; false for any other knob.
    bool set(std::size_t knob, float value) {
        switch (knob) {
        case 0:
            tune = value;
            return true;
        case 1:
            fine = value;
            return true;
        case 2:
            kbt = switch_on(value);
            return true;
        default:
            return false;
        }
    }

    // The pitch voltage `in` moved by the knobs and, with KBT, by the key.
    float volts(float in, const Context& ctx) const {
        return in + tune / 12.0f + fine / 1200.0f + (kbt ? key_volts(ctx) : 0.0f);
    }
};

// --- Signal helpers ------------------------------------------------------

// The fractional part, always in [0, 1).
inline double frac(double x) {
    double f = x - std::floor(x);
    return f < 1.0 ? f : 0.0;
}
inline float frac(float x) {
    float f = x - std::floor(x);
    return f < 1.0f ? f : 0.0f;
}

// Coefficient of a one-pole low-pass y += c * (x - y) with cutoff fc, limited to
// 0.45 of the rate; a cutoff that is not a number takes that limit.
inline float one_pole_coef(float fc, float rate) {
    float f = std::fmin(0.45f * rate, fc); // fmin ignores a NaN cutoff
    return 1.0f - std::exp(-two_pi * f / rate);
}

// Passes v while |v| <= limit; above it bends towards twice the limit.
inline float soft_limit(float v, float limit) {
    float a = std::fabs(v);
    if (a <= limit)
        return v;
    return std::copysign(limit + limit * std::tanh((a - limit) / limit), v);
}

// Equal-power dry/wet gains of a mix knob m in [0, 1].
struct MixGains {
    float dry = 1.0f;
    float wet = 0.0f;

    static MixGains of(float m) {
        m = numeric::clamp(m, 0.0f, 1.0f);
        return {std::fmax(std::cos(m * pi / 2.0f), 0.0f), std::sin(m * pi / 2.0f)};
    }
};

} // namespace rovivev::modules::kel
