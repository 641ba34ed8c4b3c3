#include "modules/osc/shp.hpp"

#include "modules/osc/pattern.hpp"

#include <cmath>

namespace rovivev::modules::osc::shp {

using legacy::clip;
using legacy::clip_hi;

double wrap(double v) {
    double r = std::fmod(v + 1.0, 2.0);
    if (r < 0.0)
        r += 2.0;
    if (!(r < 2.0)) // a tiny negative remainder plus 2 rounds to 2
        r = 0.0;
    return r - 1.0;
}

double sine_poly(double t) {
    double t2 = t * t;
    return t * (1.5703252 + t2 * (-0.6419424 + 0.0716144 * t2));
}

double reciprocal(double d) {
    if (!(d > 0.0))
        return 0.0;
    int exp = 0;
    double v = std::frexp(d, &exp); // d = v * 2e with 0.5 <= v < 1
    double e = std::ldexp(1.0, exp - 1);
    // Six quotient bits of 0.5 / v by non-restoring division.
    double r = 0.5 - v;
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        bool bit = r >= 0.0;
        n = (n << 1) | (bit ? 1 : 0);
        r = bit ? 2.0 * r - v : 2.0 * r + v;
    }
    return n / (64.0 * e);
}

namespace {

// The saw rising over the cycle and falling where W(u) passes 0, with that
// jump smoothed over 2d.
double saw(double u, double d, double c) {
    double w = wrap(u);
    double y = wrap(u + 1.0);
    if (std::fabs(w) <= 2.0 * d) {
        double k = 1.0 - c * std::fabs(w);
        y += w >= 0.0 ? k * k : -(k * k);
    }
    return y;
}

// Rises from 0 at p = -1 to 0.5 at p = X and falls back to 0 at p = 1.
double skew(double p, double x) {
    return p < x ? (p + 1.0) / (2.0 * (1.0 + x)) : (1.0 - p) / (2.0 * (1.0 - x));
}

// The shape amount limited in size to `limit`, keeping its sign.
double bend(double sh, double limit) {
    return std::fabs(sh) <= limit ? sh : std::copysign(limit, sh);
}

double harmonic(double x, double w, double sh, double fr) {
    double g = std::fmax(0.987 - 4.0 * std::fabs(fr), 0.0);
    double h = std::fmax(sh, 0.0) * g;
    double y = sine_poly(2.0 * std::fabs(x) - 1.0) /
               (16.0 * (1.0 - 2.0 * h * sine_poly(2.0 * std::fabs(w) - 1.0) + h * h));
    return numeric::clamp(y, -1.0, double(clip_hi));
}

double triangle(double x, double y, double sh, double fr, double d) {
    double bx = bend(sh, std::fabs(2.0 * fr - 1.0));
    double q = skew(y, bx);
    double span = 1.0 - bx * bx;
    // At a bend of full size the corner smoothing would divide by ~0; the
    // plain skewed ramp is what remains of the wave there.
    if (span < 1e-6)
        return 0.25 * (1.0 - 4.0 * q);
    double h = -q * span;
    if (std::fabs(x) > std::fabs(y)) {
        double z = (1.0 - std::fabs(x)) / d;
        if (z < 2.0)
            h += d * std::pow(1.0 - z / 2.0, 3) / 3.0;
    } else {
        double z = (1.0 - std::fabs(y)) / d;
        if (z < 2.0)
            h -= d * std::pow(1.0 - z / 2.0, 3) / 3.0;
    }
    // The corner smoothing is not scaled with the span: with a nearly full bend
    // or a step beyond half the rate it would reach past the wave's own peaks.
    return 0.25 * (1.0 - std::fmin(4.0 * std::fabs(h) / span, 2.0));
}

double restart_phase(std::uint8_t type, double step) {
    switch (type) {
    case 0:
    case 1:
        return 0.0;
    case 2:
    case 3:
        return 0.75;
    case 4:
        return std::fabs(step);
    default:
        return std::fabs(step) + 0.5;
    }
}

} // namespace

FmHz ShpOsc::frequency(std::span<const float> in, const Context& ctx) const {
    return fm_hz(pitch, fm_amount, fm_track, in[0], in[1], in[3], ctx.pitch);
}

double ShpOsc::type1(double x, double sh, double fr, const Context& ctx) {
    double bx = bend(sh, std::fabs(4.0 * fr - 1.0));
    double r = 0.25 - std::fabs(skew(x, bx) - 0.25);
    double t = clip(x < bx ? -4.0 * r : 4.0 * r);
    double amp = std::fmin((1.0 + std::fabs(sh)) / 2.0, double(clip_hi));
    double u = 0.5 * amp * sine_poly(t);
    double k = 45.7763671875 / ctx.rate;
    double out = clip(u - k * m0 - m1 - 1.999999761581421 * m1);
    m0 = clip(k * m0 + m1);
    m1 = clip(k * out + m1);
    return out;
}

float ShpOsc::tick(std::uint8_t type, std::span<const float> in, const Context& ctx) {
    FmHz fq = frequency(in, ctx);
    double f = double(fq.f0) + double(fq.fm);
    double step = phase_step(f, ctx.rate);
    phase =
        next_phase(phase, step, legacy::rising_edge(in[2], prev_sync), restart_phase(type, step));
    prev_sync = in[2];

    double sh =
        numeric::clamp(double(shape) + 4.0 * double(shape_mod) * in[4], -1.0, double(clip_hi));
    double x = 2.0 * phase - 1.0;
    double d = std::fabs(2.0 * step);
    double fr = 2.0 * f / 96000.0;
    double y = wrap(x + sh + 1.0);

    double out = 0.0;
    switch (type) {
    case 0:
        out = 0.25 * sine_poly(1.0 - 4.0 * skew(x, bend(sh, std::fabs(2.0 * fr - 1.0))));
        break;
    case 1:
        out = type1(x, sh, fr, ctx); // runs while Off too
        break;
    case 2:
        out = harmonic(x, wrap(x + 0.5), sh, fr);
        break;
    case 3:
        out = harmonic(x, wrap(2.0 * x), sh, fr);
        break;
    case 4:
        out = triangle(x, y, sh, fr, d);
        break;
    case 5: {
        double c = reciprocal(d);
        out = clip(0.25 * (saw(x, d, c) + saw(x + sh, d, c)));
        break;
    }
    case 6: {
        double ea = wrap(x - double(clip_hi));
        double eb = wrap(x - sh);
        double e;
        if (std::fabs(ea) < d)
            e = -ea / d;
        else if (std::fabs(eb) < d)
            e = eb / d;
        else
            e = x > sh ? 1.0 : -1.0;
        out = clip(0.25 * (sh + e));
        break;
    }
    default: {
        double c = reciprocal(d);
        out = 0.25 * (saw(x, d, c) - 0.5 * (saw(x + sh + 1.0, d, c) + saw(x - sh + 1.0, d, c)));
        break;
    }
    }
    return on ? static_cast<float>(out) : 0.0f;
}

void ShpOsc::knob_moves(std::span<const float> in, const Context& ctx, std::size_t shape_knob,
                        module::KnobReport report) const {
    report(0, 1, coarse_move(pitch.pitch_mod, in[1]));
    FmHz f = frequency(in, ctx);
    report(0, 3, fm_semitones(f.f0, f.fm));
    report(shape_knob, 4, 512.0f * shape_mod * in[4]);
}

void ShpOsc::reset() {
    phase = 0.0;
    prev_sync = 0.0f;
    m0 = m1 = 0.0;
}

} // namespace rovivev::modules::osc::shp
