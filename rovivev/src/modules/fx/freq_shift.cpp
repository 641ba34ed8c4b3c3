/*
 * Shifts frequencies by multiplying two all-pass versions of the input with two oscillator signals
 * a quarter cycle apart, then adding the products for one output and subtracting them for the
 * other. Values are integers scaled by 2^23, so products are shifted right by 23 bits. Filter
 * memories and phases carry over between ticks.
 */
#include "modules/fx/freq_shift.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/fixed_point.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rovivev::modules::fx::freq_shift {

using legacy::q23;
using legacy::q_max;
using legacy::sat;

namespace {

using i64 = std::int64_t;

constexpr i64 one = i64{1} << 23;
// Oscillator step per sample at 96 kHz for full shift. A cycle is 2^24, so these come to about
// 0.73, 97.8 and 1568 Hz.
constexpr std::array<i64, 3> range_steps = {128, 17088, 273984};

// Chain 1 and chain 2 all-pass coefficients.
constexpr i64 ca = 1896664, cb = 7007843, cc = 8200703, cd = 8365959;
constexpr i64 ce = 5046587, cf = 7869353, cg = 8321499, ch = 8382736;

// A phase wrapped to 24-bit two's complement.
i64 wrap24(i64 v) {
    return ((v + one) & ((i64{1} << 24) - 1)) - one;
}

} // namespace

// The three coefficients add up to 8388584, just under 2^23, so a full-scale t gives a result just
// inside the range.
i64 sine(i64 t) {
    const i64 t2 = std::min((t * t) >> 23, q_max);
    const i64 t3 = (t2 * t) >> 23;
    const i64 t5 = (t3 * t2) >> 23;
    return sat((13172842 * t - 5385003 * t3 + 600745 * t5) >> 23);
}

void FreqShift::set_param(std::size_t knob, float value) {
    const i64 n =
        static_cast<i64>(numeric::clamp(std::round(static_cast<double>(value)), 0.0, 127.0));
    switch (knob) {
    case 0:
        shift_ = n == 127 ? i64{1} << 21 : n << 14;
        break;
    case 1:
        shift_mod_ = n == 127 ? q_max : n << 16;
        break;
    case 2:
        range_ = std::min<i64>(n, 2);
        break;
    case 3:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void FreqShift::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const i64 xq = q23(in[0]);
    const i64 sq = q23(in[1]);

    // Shift amount, cubed for a gentle start, times the range.
    i64 f = std::max<i64>(0, shift_ * one + sq * shift_mod_);
    // With shift_ at 2^20 and no modulation f becomes 2^22 and its cube 2^20; range 2 then gives a
    // step of 34248 at 96 kHz, or 68496 at 48 kHz.
    f = sat((f * 4) >> 23);
    i64 c = std::min((f * f) >> 23, q_max);
    c = (c * f) >> 23;
    c = sat((c * range_steps[static_cast<std::size_t>(range_)]) >> 23);
    step_ = numeric::sat_round<i64>(static_cast<double>(c) * 96000.0 / ctx.rate);

    // Chain 1 on the input.
    auto& [y, z, u, v] = chain1_;
    // The input enters 8 bits lower to leave room in the filters, and the factor 256 at the output
    // restores the level. Sections read each other's old v2, so the pushes wait until p1 is done.
    const i64 y0 = sat((xq * (i64{1} << 15) + ca * y.v2) >> 23);
    const i64 z0 = sat((y.v2 * one + cb * z.v2 - ca * y0) >> 23);
    const i64 u0 = sat((z.v2 * one + cc * u.v2 - cb * z0) >> 23);
    const i64 v0 = sat((u.v2 * one + cd * v.v2 - cc * u0) >> 23);
    const i64 p1 = sat(((-cd * v0) >> 23) + v.v2);
    y.push(y0);
    z.push(z0);
    u.push(u0);
    v.push(v0);

    // Chain 2 on the input one sample late.
    auto& [w, p, r, t] = chain2_;
    const i64 w0 = sat(previous_ + ((ce * w.v2) >> 23));
    const i64 p0 = sat((w.v2 * one + cf * p.v2 - ce * w0) >> 23);
    const i64 r0 = sat((p.v2 * one + cg * r.v2 - cf * p0) >> 23);
    const i64 t0 = sat((r.v2 * one + ch * t.v2 - cg * r0) >> 23);
    const i64 p2 = sat(((-ch * t0) >> 23) + t.v2);
    w.push(w0);
    p.push(p0);
    r.push(r0);
    t.push(t0);
    previous_ = xq >> 8;

    // Quadrature oscillator, a quarter cycle apart.
    const i64 sum_a = phase_a_ + step_;
    const i64 sum_b = phase_b_ + step_;
    phase_a_ = wrap24(sum_a);
    phase_b_ = wrap24(sum_b);

    if (!on_) {
        out[0] = out[1] = legacy::from_q23(xq);
        return;
    }
    // The magnitude folds the phase into a triangle: 0 gives -2^23 and 2^22 gives 0.
    const i64 tri_a = std::min(2 * std::abs(sat(sum_a)), (i64{1} << 24) - 1) - one;
    const i64 tri_b = sat(2 * std::abs(sum_b) - one);
    const i64 sin_a = sine(tri_a);
    const i64 sin_b = sine(tri_b);
    const i64 m1 = std::min((sin_b * p1) >> 23, q_max);
    const i64 prod = p2 * sin_a;
    const i64 m2 = prod >> 23;
    // Puts back the 8 product bits that the shift to m2 dropped, in the places the factor 256
    // leaves empty.
    out[0] = legacy::from_q23(sat((m1 + m2) * 256 + ((prod >> 15) & 255)));
    out[1] = legacy::from_q23(sat((m1 - std::min(m2, q_max)) * 256));
}

KEL_FRAMES_BY_TICK(FreqShift, 2, 2)

void FreqShift::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // Dividing by 65536 turns the stored depth back into knob steps. The 4 arises because a shift
    // step is 2^14 and a modulation step 2^16.
    report(0, 1, 4.0f * (static_cast<float>(shift_mod_) / 65536.0f) * in[1]);
}

} // namespace rovivev::modules::fx::freq_shift
