#pragma once

#include "modules/common/lanes.hpp"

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

// advance() lane by lane: the mask of the lanes that wrapped. The rare lane
// that left 0..1 takes the whole step again on its own.
inline lanes::I advance(lanes::F& phase, lanes::F d) {
    lanes::F p = phase + d;
    lanes::I wrapped = p >= 1.0f;
    p = lanes::select(wrapped, p - 1.0f, p);
    const lanes::I off = ~((p >= 0.0f) & (p < 1.0f));
    if (lanes::any(off))
        for (std::size_t l = 0; l < lanes::width; ++l)
            if (off[l] != 0) {
                float q = phase[l];
                wrapped[l] = advance(q, d[l]) ? -1 : 0;
                p[l] = q;
            }
    phase = p;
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
