/*
 * Runs three equalisers on two kinds of section, a peaking band and a pair of shelves. Knob
 * changes only store targets, and a section works out its coefficients again on the next tick that
 * finds a target or the rate changed. The signal is scaled down by 8 before the sections, which
 * clip internally, and scaled back up after them. Switched off, a module passes its raw input, but
 * its sections still run and keep their state current.
 */
#include "modules/filter/eq.hpp"

#include "modules/legacy/conventions.hpp"

#include <algorithm>
#include <numbers>

namespace rovivev::modules::filter::eq {

using legacy::clip;

namespace {

constexpr double pi = std::numbers::pi;

// A shelf corner choice: clamped at 0, truncated, limited to 2.
std::size_t choice(float v) {
    return std::min<std::size_t>(numeric::sat_cast<std::size_t>(std::fmax(v, 0.0f)), 2);
}

float clamp_knob(float v) {
    return numeric::clamp(v, 0.0f, 127.0f);
}

// The input level: lv * x / 8 with lv = min(1, a(Level)).
float levelled(float x, float level) {
    // The division leaves room for the largest boost: excess_gain's top value gives a gain of
    // 7.943, just under 8.
    return std::fmin(1.0f, osc::amount_curve(level)) * x / 8.0f;
}

// tan of pi f / rate, held below tan(1.5).
double warped(double f, double rate) {
    // The tangent grows without bound towards half the rate. At a rate of 32000, 16000 Hz would
    // give an angle of 1.571, so 1.5 is used.
    return std::tan(std::fmin(pi * f / rate, 1.5));
}

} // namespace

float excess_gain(float knob) {
    // The formula would give 63 * 0.28125 = 17.72 dB here, so the top step is set apart. At knob 0
    // it gives -18 dB, a result of about -0.874, so 1 + G stays above 0 over the knob's range.
    if (knob >= 127.0f)
        return 6.943282f;
    return static_cast<float>(std::pow(10.0, 0.28125 * (static_cast<double>(knob) - 64.0) / 20.0) -
                              1.0);
}

float low_corner(float v) {
    constexpr float corners[3] = {80.0f, 110.0f, 160.0f};
    return corners[choice(v)];
}

float high_corner(float v) {
    constexpr float corners[3] = {8000.0f, 6000.0f, 12000.0f};
    return corners[choice(v)];
}

float Peak::tick(float x, float rate) {
    // cached_centre starts as NaN, which equals nothing, so the first tick computes the
    // coefficients.
    if (!(centre == cached_centre && bw == cached_bw && gain == cached_gain &&
          rate == cached_rate)) {
        cached_centre = centre;
        cached_bw = bw;
        cached_gain = gain;
        cached_rate = rate;
        const double t = warped(centre, rate);
        // A cut widens the band: G = -0.5 doubles b.
        const double b = gain < 0.0f ? bw / (1.0 + gain) : static_cast<double>(bw);
        const double m = 1.0 / std::sqrt((b + t) * t + 1.0);
        cf = static_cast<float>(t * m);
        cb = static_cast<float>(m * b * 0.03125);
        // The scales of cb and cg cancel in the output: 128 * cb * cg * bp equals 16 * cb * gain *
        // bp, so the band term subtracted in u is added back gain times.
        cg = 0.125f * gain;
    }
    x = clip(x);
    // lp and u must both use the band value of the last frame, so it is kept before bp is
    // overwritten.
    const float bp_old = bp;
    lp = clip(lp + cf * bp_old);
    const float u = clip((prev + x) / 2.0f - lp - 16.0f * cb * bp_old);
    bp = clip(bp_old + 4.0f * cf * u);
    prev = x;
    return x + 128.0f * cb * clip(cg * bp);
}

float Shelves::tick(float x, float rate) {
    if (!(f_lo == cached_f_lo && f_hi == cached_f_hi && g_lo == cached_g_lo &&
          g_hi == cached_g_hi && rate == cached_rate)) {
        cached_f_lo = f_lo;
        cached_f_hi = f_hi;
        cached_g_lo = g_lo;
        cached_g_hi = g_hi;
        cached_rate = rate;
        const double t_lo = warped(f_lo, rate);
        const double a = g_lo < 0.0f ? 1.0 + g_lo : 1.0;
        // As a stays above 0, p_lo lies between 0 and 2, which keeps the pole 1 - p_lo within -1
        // to 1.
        p_lo = static_cast<float>(2.0 * t_lo / (t_lo + a));
        const double t_hi = warped(f_hi, rate);
        const double b = g_hi < 0.0f ? t_hi * (1.0 + g_hi) : t_hi;
        p_hi = static_cast<float>((b - 1.0) / (b + 1.0));
    }
    x = clip(x);
    s_lo = clip(s_lo + p_lo * (x - s_lo));
    const float y1 = clip(x + g_lo * s_lo);
    const float w = 0.5f * (1.0f - p_hi) * y1;
    // For a constant input v settles to 0, so the high shelf leaves it alone. At half the sample
    // rate v reaches the size of y1, giving the full gain 1 + g_hi.
    const float v = clip(s_hi + w);
    s_hi = clip(-p_hi * v - w);
    return y1 + g_hi * v;
}

void EqPeak::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // Runs exponentially from 20 Hz at 0 to 16000 Hz at 127.
        peak.centre = static_cast<float>(20.0 * std::pow(800.0, clamp_knob(value) / 127.0));
        break;
    case 1:
        peak.gain = excess_gain(value);
        break;
    case 2:
        // Higher values narrow the band: 0 gives 2.83, 64 gives 1.414 and 127 gives 0.022. The
        // clamp keeps the width above 0.
        peak.bw = (128.0f - clamp_knob(value)) * 1.4142135f / 64.0f;
        break;
    case 3:
        on_ = legacy::flag(value);
        break;
    case 4:
        level_ = value;
        break;
    default:
        break;
    }
}

void EqPeak::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float y = peak.tick(levelled(in[0], level_), ctx.rate);
    out[0] = on_ ? clip(8.0f * y) : in[0];
}

KEL_FRAMES_BY_TICK(EqPeak, 1, 1)

void Eq2Band::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        shelves.g_lo = excess_gain(value);
        break;
    case 1:
        shelves.g_hi = excess_gain(value);
        break;
    case 2:
        level_ = value;
        break;
    case 3:
        on_ = legacy::flag(value);
        break;
    case 4:
        shelves.f_lo = low_corner(value);
        break;
    case 5:
        shelves.f_hi = high_corner(value);
        break;
    default:
        break;
    }
}

void Eq2Band::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float y = shelves.tick(levelled(in[0], level_), ctx.rate);
    out[0] = on_ ? clip(8.0f * y) : in[0];
}

KEL_FRAMES_BY_TICK(Eq2Band, 1, 1)

void Eq3Band::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        shelves.g_lo = excess_gain(value);
        break;
    case 1:
        peak.gain = excess_gain(value);
        break;
    case 2:
        // Covers 100 Hz to 8000 Hz, a narrower range than EqPeak's.
        peak.centre = static_cast<float>(100.0 * std::pow(80.0, clamp_knob(value) / 127.0));
        break;
    case 3:
        shelves.g_hi = excess_gain(value);
        break;
    case 4:
        level_ = value;
        break;
    case 5:
        on_ = legacy::flag(value);
        break;
    case 6:
        shelves.f_lo = low_corner(value);
        break;
    case 7:
        shelves.f_hi = high_corner(value);
        break;
    default:
        break;
    }
}

void Eq3Band::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The shelves run before the peak. Since both clip, swapping them could change loud signals.
    const float y = peak.tick(shelves.tick(levelled(in[0], level_), ctx.rate), ctx.rate);
    out[0] = on_ ? clip(8.0f * y) : in[0];
}

KEL_FRAMES_BY_TICK(Eq3Band, 1, 1)

} // namespace rovivev::modules::filter::eq
