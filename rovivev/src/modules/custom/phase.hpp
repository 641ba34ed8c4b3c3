#pragma once

#include <cmath>
#include <cstdint>

namespace rovivev::modules::custom {

// Advances a 0..1 phase by d and wraps it at 1; true when it wrapped. A phase
// that left 0..1 (an absurd rate) or stopped being a number is brought back,
// so one bad input never silences the module for good.
inline bool advance(float& phase, float d) {
    phase += d;
    bool wrapped = false;
    if (phase >= 1.0f) {
        phase -= 1.0f;
        wrapped = true;
    }
    if (!(phase >= 0.0f && phase < 1.0f)) {
        phase = std::isfinite(phase) ? phase - std::floor(phase) : 0.0f;
        if (!(phase < 1.0f)) // a tiny negative phase can round up to 1
            phase = 0.0f;
        wrapped = true;
    }
    return wrapped;
}

// The generator of the starter noise and random shapes: 32-bit xorshift.
inline float xorshift_bipolar(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(2.0 * static_cast<double>(x) * 0x1p-32 - 1.0);
}

inline constexpr float two_pi = 6.283185307179586f;
inline constexpr float pi = 3.141592653589793f;

} // namespace rovivev::modules::custom
