/*
 * Compresses a stereo pair in Q23 integers. tick() follows the peak of the louder channel or the
 * side-chain in e_, converts it to octaves, and turns the part above thr_ into a target that the
 * reduction g_ follows. The gain read from the table for that reduction, times makeup_, scales
 * both channels alike. update_levels() must run after a change of threshold, ratio or output,
 * while the attack and release coefficients are renewed in tick(), where the rate is known.
 */
#include "modules/fx/compress.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/fixed_point.hpp"
#include "modules/legacy/make_nothrow.hpp"
#include "rovivev/curves.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace rovivev::modules::fx::compress {

using legacy::q23;
using legacy::q_max;
using legacy::q_one;
using legacy::sat;

namespace {

constexpr std::int64_t frac_mask = q_one - 1; // the 23 bits below one

std::array<GainRow, 64> build_gain_table() {
    // Level i is 2^(-i/4), so row 4 is one half, 4194304. The extra 65th entry stays 0, which lets
    // the last row step down to silence.
    std::array<std::int64_t, 65> level{};
    for (int i = 0; i < 64; ++i)
        level[i] = std::min<std::int64_t>(
            numeric::sat_round<std::int64_t>(8388608.0 * std::exp2(-i / 4.0)), q_max);
    std::array<GainRow, 64> rows{};
    for (int i = 0; i < 64; ++i)
        rows[i] = {level[i], level[i] - level[i + 1]};
    return rows;
}

const std::array<GainRow, 64> table = build_gain_table();

// A whole knob value 0..limit: rounded, NaN and negatives giving 0.
std::int64_t whole(float v, std::int64_t limit) {
    return std::min(numeric::sat_round<std::int64_t>(std::fmax(v, 0.0f)), limit);
}

// A coefficient in Q23, below one.
std::int64_t coefficient(double rate) {
    return std::min(numeric::sat_round<std::int64_t>(8388608.0 * rate), q_max);
}

constexpr float light_db[10] = {1, 2, 3, 4, 6, 8, 10, 12, 15, 20};

} // namespace

// Straight pieces of growing slope that join up: 24 gives 48, 25 gives 50, 34 gives 95 and 35
// gives 100. The result is at least 10 for indices from 0, so update_levels() can divide by it.
std::int64_t ratio_tenths(std::int64_t r) {
    if (r < 10)
        return r + 10;
    if (r < 25)
        return 2 * r;
    if (r < 35)
        return 5 * r - 75;
    if (r < 45)
        return 10 * (r - 25);
    if (r < 60)
        return 10 * (2 * r - 70);
    return 10 * (5 * r - 250);
}

const std::array<GainRow, 64>& gain_table() {
    return table;
}

module::Box Compress::create(const Context&) {
    return legacy::make_nothrow<Compress>();
}

Compress::Compress() {
    update_levels();
}

void Compress::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        thres_ = whole(value, 42);
        break;
    case 1:
        ratio_ = whole(value, 66);
        break;
    case 2:
        attack_knob_ = value;
        // NaN equals no rate, so the next tick() recomputes both coefficients.
        cached_rate_ = NAN;
        break;
    case 3:
        release_knob_ = value;
        cached_rate_ = NAN;
        break;
    case 4:
        output_ = whole(value, 42);
        break;
    case 5:
        side_chain_ = legacy::flag(value);
        break;
    case 6:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
    update_levels();
}

void Compress::update_levels() {
    const std::int64_t r = ratio_tenths(ratio_);
    // In units of 2^19 per octave, six knob steps make one octave. The default 18 gives 377487360
    // / 60 = 6291456, or 12 octaves on the scale of level in tick().
    thr_ = std::min((5 * thres_ * (std::int64_t{1} << 20) + 283115520) / 60, q_max);
    // One minus the inverse ratio in Q23: r = 40 (4:1) gives 0.75, and r = 10 gives 0, so no
    // reduction.
    slope_ = q_one - 83886080 / r;
    k_ = 420;
    if (output_ > thres_) {
        const std::int64_t over = output_ - thres_;
        // The reduction at the Output level, in sixtieths of an octave. With the defaults over is
        // 12 and r is 40, so c = 120 - 30 = 90 and k_ = 330.
        const std::int64_t c = 10 * over - 100 * over / r;
        k_ = 420 - std::min<std::int64_t>(c, 420);
    }
    const double power = std::exp2(30.0 - static_cast<double>(k_ % 60) / 60.0);
    // Whole octaves are shifted out and the remainder went into the power. k_ = 420 ends at 2^16,
    // which is unity in tick(); 330 ends near 2^17.5, 1.5 octaves higher.
    const std::int64_t shifted = numeric::sat_round<std::int64_t>(power) >> (k_ / 60);
    makeup_ = std::min<std::int64_t>(shifted, (std::int64_t{1} << 30) - 1) >> 7;
}

void Compress::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!(ctx.rate == cached_rate_)) {
        attack_ = coefficient(curves::compress_attack_rate(attack_knob_, ctx.rate));
        release_ = coefficient(curves::compress_release_rate(release_knob_, ctx.rate));
        cached_rate_ = ctx.rate;
    }
    const std::int64_t left = q23(in[0]);
    const std::int64_t right = q23(in[1]);
    const std::int64_t v =
        side_chain_ ? std::abs(q23(in[2])) : std::max(std::abs(left), std::abs(right));

    // Peak detector: rises at once, falls with the release coefficient.
    std::int64_t env_frac;
    if (v >= e_) {
        env_frac = v << 32;
        e_ = v;
    } else {
        // p is negative here, so the shift rounds down and the masked remainder is a positive
        // fraction, moved from 23 to 32 bits. With a nonzero coefficient e_ drops by at least one
        // and cannot pass below v.
        const std::int64_t p = (v - e_) * release_;
        e_ += p >> 23;
        env_frac = (e_ << 32) + ((p & frac_mask) << 9);
    }
    e_ = sat(e_);

    // The level in octaves (2^19 each), the mantissa read linearly.
    const std::int64_t x = e_ >= 128 ? env_frac : std::int64_t{128} << 32;
    const int j = std::bit_width(static_cast<std::uint64_t>(x >> 32)) - 1;
    // The bits below the leading one, scaled to 2^19: a peak of 192 has j = 7 and m = 2^18, read
    // as half an octave.
    const std::int64_t m = ((x >> j) & 0xFFFFFFFFll) >> 13;
    const std::int64_t level = (j - 7) * (std::int64_t{1} << 19) + m;

    const std::int64_t over = std::max<std::int64_t>(level - thr_, 0) * slope_;
    const std::int64_t target = over >> 23;

    // Reduction: rises with the attack, falls with the release coefficient.
    std::int64_t gain_frac;
    if (target < g_ || target > g_ || (over & frac_mask) != 0) {
        const std::int64_t p = (target - g_) * (target < g_ ? release_ : attack_);
        g_ += p >> 23;
        gain_frac = (g_ << 32) + ((p & frac_mask) << 9);
    } else {
        gain_frac = target << 32;
    }
    g_ = sat(g_);

    const std::int64_t gf = std::max<std::int64_t>(gain_frac, 0);
    // One octave of g_ is 2^51 here, so bits 49 and up count quarter octaves and the next 23 bits
    // are the position between two rows.
    const std::size_t row = static_cast<std::size_t>(std::min<std::int64_t>(gf >> 49, 63));
    const std::int64_t f = (gf >> 26) & frac_mask;
    const std::int64_t gain = sat(table[row].level + ((-f * table[row].step) >> 23));

    // A Q16 factor; when off it is exactly one, without make-up, while the detector and reduction
    // keep running.
    const std::int64_t mult = on_ ? (gain * makeup_) >> 23 : std::int64_t{1} << 16;
    out[0] = legacy::from_q23(sat((right * mult) >> 16));
    out[1] = legacy::from_q23(sat((left * mult) >> 16));
}

KEL_FRAMES_BY_TICK(Compress, 3, 2)

void Compress::lights(std::span<float> out) {
    // An octave of reduction is 2^19 * 2^-17 * 1.505 = 6.02 dB, which lights the first five.
    const float db =
        on_ ? static_cast<float>(std::max<std::int64_t>(g_, 0)) * 0x1p-17f * 1.505f : 0.0f;
    const std::size_t n = std::min<std::size_t>(out.size(), 10);
    for (std::size_t j = 0; j < n; ++j)
        out[j] = db >= light_db[j] ? 1.0f : 0.0f;
}

} // namespace rovivev::modules::fx::compress
