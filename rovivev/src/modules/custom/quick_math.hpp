#pragma once

// Inline tanh and sine for the per-sample paths of the starter kinds: the
// classic single-precision reductions and polynomials, within a few units in
// the last place of the library functions but without their calls and wide
// argument handling. Arguments outside the ranges they are made for, and NaN,
// go to the library, so every input still gets the library's answer class.

#include "modules/common/lanes.hpp"

#include <cmath>
#include <cstdint>

namespace rovivev::modules::custom::quick {

namespace detail {

inline constexpr float four_over_pi = 1.27323954473516f;
// pi / 4 in three parts, so that j x pi / 4 is taken away without rounding.
inline constexpr float dp1 = 0.78515625f;
inline constexpr float dp2 = 2.4187564849853515625e-4f;
inline constexpr float dp3 = 3.77489497744594108e-8f;
// Beyond this the reduction above loses precision.
inline constexpr float reduce_limit = 8192.0f;

template <class T> T sin_poly(T z, T zz) {
    return ((-1.9515295891e-4f * zz + 8.3321608736e-3f) * zz - 1.6666654611e-1f) * zz * z + z;
}

template <class T> T cos_poly(T zz) {
    return ((2.443315711809948e-5f * zz - 1.388731625493765e-3f) * zz + 4.166664568298827e-2f) *
               zz * zz -
           0.5f * zz + 1.0f;
}

} // namespace detail

inline float tanh(float x) {
    float a = std::fabs(x);
    if (!(a < 0.625f)) {
        if (!(a <= 44.0f)) // beyond this tanh is 1 in floats; NaN goes to the library
            return std::tanh(x);
        float s = std::exp(a + a);
        float t = 1.0f - 2.0f / (s + 1.0f);
        return x < 0.0f ? -t : t;
    }
    if (x == 0.0f)
        return x;
    float z = x * x;
    return ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z +
             1.33314422036e-1f) *
                z -
            3.33332819422e-1f) *
               z * x +
           x;
}

inline float sin(float x) {
    using namespace detail;
    float a = std::fabs(x);
    if (!(a < reduce_limit))
        return std::sin(x);
    auto j = static_cast<std::int32_t>(four_over_pi * a);
    float y = static_cast<float>(j);
    if (j & 1) {
        j += 1;
        y += 1.0f;
    }
    j &= 7;
    bool negative = x < 0.0f;
    if (j > 3) {
        negative = !negative;
        j -= 4;
    }
    float z = ((a - y * dp1) - y * dp2) - y * dp3;
    float zz = z * z;
    float s = (j == 1 || j == 2) ? cos_poly(zz) : sin_poly(z, zz);
    return negative ? -s : s;
}

// sin() lane by lane, the same steps without branches.
inline lanes::F sin(lanes::F x) {
    using namespace detail;
    using lanes::F;
    using lanes::I;
    using lanes::select;
    using lanes::splat;
    const F full = lanes::abs(x);
    const I near = full < reduce_limit;
    const bool all_near = lanes::all(near);
    const F a = all_near ? full : select(near, full, splat(0.0f));
    I j = __builtin_convertvector(four_over_pi * a, I);
    F y = __builtin_convertvector(j, F);
    const I odd = (j & 1) != 0;
    j = select(odd, j + 1, j);
    y = select(odd, y + 1.0f, y);
    j &= 7;
    I negative = x < 0.0f;
    const I upper = j > 3;
    negative ^= upper;
    j = select(upper, j - 4, j);
    const F z = ((a - y * dp1) - y * dp2) - y * dp3;
    const F zz = z * z;
    const F s = select((j == 1) | (j == 2), cos_poly(zz), sin_poly(z, zz));
    F r = select(negative, -s, s);
    if (!all_near)
        for (std::size_t l = 0; l < lanes::width; ++l)
            if (near[l] == 0)
                r[l] = std::sin(x[l]);
    return r;
}

} // namespace rovivev::modules::custom::quick
