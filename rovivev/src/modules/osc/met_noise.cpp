/*
 * Makes a metallic hiss in integer arithmetic, with 2^23 standing for 1.0. Each tick turns the
 * frequency knob and input into one speed shared by six phase counters, counts how many of them
 * are negative, and sends that sum through eight equal high-pass sections in series. The knobs are
 * stored already scaled, so the tick only multiplies and shifts. Phases and filter states carry
 * over between ticks, and seed() sets the phases alone.
 */
#include "modules/osc/met_noise.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/fixed_point.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::osc::met_noise {

using legacy::q23;
using legacy::q_max;
using legacy::sat;
using legacy::shr23;
using I = std::int64_t;

namespace {

// Per-sample phase increments at 96 kHz of the six oscillators (full speed).
constexpr I ratios[6] = {123732, 166724, 186297, 221949, 288358, 306883};

// The low 24 bits of n as a signed 24-bit value.
I wrap24(I n) {
    // Flipping bit 23 and then subtracting it extends the sign: 0x7FFFFF stays 8388607, while
    // 0x800000 becomes -8388608.
    return ((n & 0xFFFFFF) ^ 0x800000) - 0x800000;
}

// round(v) in double, halves away from zero, saturating; NaN gives 0.
I round_sat(double v) {
    return numeric::sat_round<I>(v);
}

} // namespace

void MetNoise::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The constants below hold for the reference rate. At half that rate the ratio is 2, so
    // increments double and the pole is squared; at the reference rate itself the integer path
    // runs without any rounding through double.
    const double ratio = legacy::reference_rate / ctx.rate;
    const bool adapt = ratio != 1.0;

    // A stored knob of 2^20 gives 2^45 here, which is 2^22 or one half after the shift. Negative
    // sums are raised to 0 before the shift and the top is capped after it.
    I f = freq_ * (I{1} << 25) + 4 * q23(in[0]) * freq_mod_;
    I c = std::min(shr23(std::max<I>(f, 0)), q_max);
    // The two constants add up to 2^23, so a runs from about 0.414 to 1 and its square, the speed,
    // from about 0.17 to 1.
    I a = shr23(c * 4913932) + 3474676;
    I f2 = shr23(a * a);

    int high = 0;
    for (int i = 0; i < 6; ++i) {
        I inc = shr23(f2 * ratios[i]);
        if (adapt)
            inc = round_sat(static_cast<double>(inc) * ratio);
        I t = phases_[i] + inc;
        // The sign is read before the wrap, so a counter that passes 2^23 in this step counts as
        // low now and as high from the next sample.
        high += t < 0 ? 1 : 0;
        phases_[i] = wrap24(t);
    }
    // The count of 0 to 6 becomes -3 to 3 in steps of one eighth. When switched off, the filters
    // get 0 and ring out while the phases keep running.
    I x = on_ ? (high - 3) * (I{1} << 20) : 0;

    // Colour is subtracted, so a higher knob or input gives a smaller pole and thus a higher
    // cutoff.
    I col = (I{1} << 46) - (color_ * (I{1} << 25) + 4 * q23(in[1]) * color_mod_);
    I cc = std::min(shr23(std::max<I>(col, 0)), q_max);
    I pole = shr23(cc * 2433764) + 5667575;
    I t = (I{1} << 22) + shr23(-3 * (I{1} << 18) * cc);
    if (adapt)
        pole = round_sat(8388608.0 * std::pow(static_cast<double>(pole) / 8388608.0, ratio));
    I gain = sat(t + shr23(pole * t));

    I u = x * gain;
    I z = 0;
    // Each section works out y[n] = gain * (x[n] - x[n-1]) + pole * y[n-1], keeping the last two
    // terms in one state. The product u stays unshifted until it is added, and the state must be
    // updated before u is replaced for the next section.
    for (I& s : states_) {
        z = s * legacy::q_one + u;
        I y = sat(shr23(z));
        s = sat(shr23(y * pole - u));
        u = y * gain;
    }
    out[0] = legacy::from_q23(sat(shr23(4 * z)));
}

KEL_FRAMES_BY_TICK(MetNoise, 2, 1)

void MetNoise::set_param(std::size_t knob, float v) {
    if (knob == 2) {
        on_ = legacy::flag(v);
        return;
    }
    // Rounds to a whole step first. The top step is set apart because 127 << 14 is 2080768, short
    // of the full 2^21.
    I w = std::clamp<I>(numeric::sat_round<I>(v), 0, 127);
    switch (knob) {
    case 0:
        color_ = w == 127 ? I{1} << 21 : w << 14;
        break;
    case 1:
        freq_ = w == 127 ? I{1} << 21 : w << 14;
        break;
    case 3:
        freq_mod_ = w == 127 ? q_max : w << 16;
        break;
    case 4:
        color_mod_ = w == 127 ? q_max : w << 16;
        break;
    default:
        break;
    }
}

void MetNoise::seed(std::uint32_t n) {
    // The low bit is forced on because a xorshift state of 0 would stay 0 for ever; a seed of 0
    // thus starts from 1.
    std::uint64_t x = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull | 1u;
    for (I& p : phases_) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        p = wrap24(static_cast<I>((x >> 20) & 0xFFFFFF));
    }
}

void MetNoise::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // The scaled amount is turned back into knob steps: an amount of 64 with an input of 0.25
    // moves the frequency by 4 * 64 * 0.25 = 64 steps, just as in tick().
    report(1, 0, 4.0f * (static_cast<float>(freq_mod_) / 65536.0f) * in[0]);
    report(0, 1, 4.0f * (static_cast<float>(color_mod_) / 65536.0f) * in[1]);
}

} // namespace rovivev::modules::osc::met_noise
