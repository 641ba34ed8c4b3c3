/*
 * Shapes a signal with one of four fixed cubic or quadratic curves, using integers in which 2^23
 * is 1.0. The curve is worked out on the magnitude and the sign is put back at the end, so the
 * output is symmetric about zero.
 */
#include "modules/shaper/shp_static.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/fixed_point.hpp"

#include <algorithm>
#include <cstdlib>

namespace rovivev::modules::shaper::shp_static {

using namespace legacy;
using I = std::int64_t;

namespace {

// Coefficients of |x|, x^2 and |x|^3 in units of 2^-19, and whether the curve
// holds at 0.25 beyond |x| = 0.25.
struct Curve {
    I e, f, g;
    bool holds;
};
constexpr Curve curves[4] = {
    {1572864, -6291456, 8388607, true}, // 3a - 12a^2 + 16a^3
    {1048576, -2097152, 0, true},       // 2a - 4a^2
    {0, 2097152, 0, false},             // 4a^2
    {0, 0, 8388607, false},             // 16a^3
};

} // namespace

void ShpStatic::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const I n = q23_wide(in[0]);
    const I s = sat(n);
    if (!on_) {
        out[0] = from_q23(s);
        return;
    }
    const Curve& c = curves[curve_];
    I a = std::min<I>(std::abs(s), q_max);
    I a2 = std::min<I>(shr23(s * s), q_max);
    I a3 = shr23(a2 * a);
    // A product has 23 + 19 fraction bits and the factor 16 adds 4, so 1.0 is 2^46 here and the
    // final shift by 23 returns to 2^23.
    I acc = 16 * (a * c.e + a2 * c.f + a3 * c.g);
    // Both holding curves reach 0.25 at |x| = 0.25, such as 0.5 - 0.25 for the second, so the held
    // 2^44 joins on without a jump.
    if (c.holds && (n >= (I{1} << 21) + 1 || (n < 0 && s < -(I{1} << 21))))
        acc = I{1} << 44;
    if (n < 0)
        acc = -acc;
    out[0] = from_q23(sat(shr23(acc)));
}

KEL_FRAMES_BY_TICK(ShpStatic, 1, 1)

void ShpStatic::set_param(std::size_t knob, float v) {
    if (knob == 0)
        curve_ = std::min(numeric::sat_round<unsigned>(v), 3u);
    else if (knob == 1)
        on_ = legacy::flag(v);
}

} // namespace rovivev::modules::shaper::shp_static
