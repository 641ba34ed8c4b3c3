/*
 * Designs filters as cascades of four biquads and refits them to another sample rate. Chebyshev
 * prototype poles are scaled to tangent-warped band edges, and pole_pair() maps them to digital
 * sections with the bilinear transform. band_design() then measures its finished cascade with
 * response() to find the gain, and Chain::make() moves a design to the rate it will run at.
 */
#include "modules/filter/vocoder_design.hpp"

#include <cmath>
#include <complex>
#include <numbers>

namespace rovivev::modules::filter::vocoder {

namespace {

using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Substitutes z^-1 -> ((h - 1) + (h + 1) z^-1) / ((h + 1) + (h - 1) z^-1) in
// 1 + c1 z^-1 + c2 z^-2; returns the new coefficients over the new leading term.
struct Moved {
    double lead, c1, c2;
};
// With h = 1, p is 2 and m is 0, so c1 and c2 come back unchanged with a lead of 4.
Moved substitute(double c1, double c2, double h) {
    const double p = h + 1.0;
    const double m = h - 1.0;
    const double n0 = p * p + c1 * m * p + c2 * m * m;
    const double n1 = 2.0 * p * m + c1 * (m * m + p * p) + 2.0 * c2 * m * p;
    const double n2 = m * m + c1 * p * m + c2 * p * p;
    return {n0, n1 / n0, n2 / n0};
}

// The section 1 - 2 Re(z) z^-1 + |z|^2 z^-2 of the pole z and its conjugate,
// with numerator 1 + b1 z^-1 + z^-2.
Biquad pole_pair(cplx s, double b1) {
    // A pole with a negative real part lands inside the unit circle, which makes the section
    // stable.
    const cplx z = (1.0 + s) / (1.0 - s);
    return {b1, 1.0, -2.0 * z.real(), std::norm(z)};
}

// A Chebyshev type I prototype pole of order n for angle theta.
cplx chebyshev_pole(double inv_eps, int order, double theta) {
    const double alpha = std::asinh(inv_eps) / order;
    return {-std::sinh(alpha) * std::sin(theta), std::cosh(alpha) * std::cos(theta)};
}

constexpr double band_level = 0.4720304381429617;

} // namespace

Chain Chain::make(const Design& design, double gain, double from, double to, double match) {
    const double f = std::fmin(std::fmin(0.45 * from, 0.45 * to), match);
    // The limit on f keeps it below half of both rates, so both tangents are positive and finite.
    const double h = std::tan(pi * f / to) / std::tan(pi * f / from);
    Chain chain;
    chain.gain = gain;
    for (std::size_t i = 0; i < design.size(); ++i) {
        const Biquad& d = design[i];
        Biquad& c = chain.sections[i].c;
        c = d;
        // Moving an all-zero section would give it equal poles and zeros that merely cancel, so it
        // stays a plain pass-through.
        const bool pass = d.b1 == 0.0 && d.b2 == 0.0 && d.a1 == 0.0 && d.a2 == 0.0;
        if (h == 1.0 || pass)
            continue;
        const Moved num = substitute(d.b1, d.b2, h);
        const Moved den = substitute(d.a1, d.a2, h);
        c = {num.c1, num.c2, den.c1, den.c2};
        // Sections are stored with leading terms of 1, so the factored-out ratio has to go into
        // the chain gain to keep the level.
        chain.gain *= num.lead / den.lead;
    }
    return chain;
}

double response(const Design& design, double f, double fs) {
    const double w = 2.0 * pi * f / fs;
    const cplx z1 = std::polar(1.0, -w);
    const cplx z2 = z1 * z1;
    double r = 1.0;
    for (const Biquad& s : design)
        r *= std::abs(1.0 + s.b1 * z1 + s.b2 * z2) / std::abs(1.0 + s.a1 * z1 + s.a2 * z2);
    return r;
}

BandDesign band_design(std::size_t band) {
    constexpr double inv_eps = 2.86277516124319; // 0.5 dB ripple
    const Band& b = bands[band];
    const double w1 = std::tan(pi * b.lower / design_rate);
    const double w2 = std::tan(pi * b.upper / design_rate);
    const cplx poles[2] = {chebyshev_pole(inv_eps, 4, pi / 8),
                           chebyshev_pole(inv_eps, 4, 3 * pi / 8)};
    BandDesign out{};
    // With a lower edge of 0 the band is a low-pass: two sections with their zeros at half the
    // sample rate, and the other two left as pass-through.
    if (band == 0) {
        out.design[0] = pole_pair(w2 * poles[0], 2.0);
        out.design[1] = pole_pair(w2 * poles[1], 2.0);
        out.gain = band_level / response(out.design, 0.0, design_rate);
        out.match = std::atan(1.0931019418172028 * w2) * design_rate / pi;
        return out;
    }
    const double width = w2 - w1;
    const double w0 = std::sqrt(w1 * w2);
    std::size_t k = 0;
    for (const cplx p : poles) {
        // Low-pass to band-pass: each prototype pole p gives the two roots of s^2 - p * width * s
        // + w0^2 = 0, so two poles fill four sections.
        const cplx root = std::sqrt(p * p * width * width - 4.0 * w0 * w0);
        for (const cplx s : {(p * width + root) / 2.0, (p * width - root) / 2.0}) {
            const cplx upper = s.imag() < 0.0 ? std::conj(s) : s;
            // b1 = -2 puts a double zero at 0 Hz and b1 = 2 one at half the sample rate, so the
            // band falls off on both sides.
            out.design[k] = pole_pair(upper, k < 2 ? -2.0 : 2.0);
            ++k;
        }
    }
    const double centre = std::atan(w0) * design_rate / pi;
    out.gain = band_level / response(out.design, centre, design_rate);
    out.match = centre;
    return out;
}

Design smoothing_design() {
    constexpr double inv_eps = 6.552203216802774; // 0.1 dB ripple
    const double w = std::tan(pi * 8500.0 / 96000.0);
    Design d{};
    // The four angles give one pole from each conjugate pair of the eighth-order prototype;
    // pole_pair() supplies the other.
    for (int i = 0; i < 4; ++i)
        d[i] = pole_pair(w * chebyshev_pole(inv_eps, 8, (2 * i + 1) * pi / 16), 2.0);
    return d;
}

} // namespace rovivev::modules::filter::vocoder
