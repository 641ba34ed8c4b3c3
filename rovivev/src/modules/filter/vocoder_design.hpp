#pragma once

// The filter designs of the legacy vocoder: four-section biquad cascades,
// their move to another sample rate, and their magnitude response.

#include <array>
#include <cstddef>

namespace rovivev::modules::filter::vocoder {

// One biquad 1 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2; all zero passes through.
struct Biquad {
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

using Design = std::array<Biquad, 4>;

// A direct-form II biquad with its two states.
struct Section {
    Biquad c;
    double w1 = 0.0;
    double w2 = 0.0;

    double run(double x) {
        double w = x - c.a1 * w1 - c.a2 * w2;
        if (w < 1e-30 && w > -1e-30)
            w = 0.0;
        const double y = w + c.b1 * w1 + c.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

// Four sections in series after an input gain.
struct Chain {
    std::array<Section, 4> sections{};
    double gain = 1.0;

    // The design moved from rate `from` to rate `to` so that its response at
    // the match frequency (limited to 0.45 of both rates; a NaN is ignored)
    // stays the same; bilinear warping elsewhere. States cleared.
    static Chain make(const Design& design, double gain, double from, double to, double match);

    double run(double x) {
        double v = gain * x;
        for (Section& s : sections)
            v = s.run(v);
        return v;
    }
    void clear() {
        for (Section& s : sections)
            s.w1 = s.w2 = 0.0;
    }
};

// |H(e^jw)| of the four sections at frequency f for sample rate fs.
double response(const Design& design, double f, double fs);

// The bands of both banks, at the 24 kHz design rate.
struct Band {
    double lower; // Hz; 0 for the low-pass first band
    double upper; // Hz
    double attack;
    double release; // per second
};
inline constexpr std::array<Band, 16> bands = {{
    {0, 192, 400, 50},
    {208, 321, 678, 73},
    {329, 456, 906, 88},
    {465, 602, 1107, 101},
    {612, 771, 1284, 112},
    {782.5, 966, 1467, 124},
    {979, 1191, 1659, 136},
    {1206.5, 1453, 1866, 150},
    {1471, 1765, 2091, 165},
    {1787, 2137, 2351, 182},
    {2163, 2584, 2649, 203},
    {2616, 3137, 2995, 227},
    {3177, 3857, 3416, 256},
    {3910, 4855, 3963, 295},
    {4932, 6390, 4727, 349},
    {6506, 8500, 5915, 434},
}};

inline constexpr double design_rate = 24000.0;

// One band's design at the design rate with the gain that brings its centre
// (0 Hz for the first band) to the bank's level, and its match frequency.
struct BandDesign {
    Design design;
    double gain;
    double match;
};
BandDesign band_design(std::size_t band);

// The eighth-order low-pass before the carrier and after the synthesis bank,
// at 96 kHz, without gain.
Design smoothing_design();

// The second-order low-pass before the modulator, at 96 kHz.
inline constexpr Biquad modulator_design = {2.0, 1.0, -1.2366418524720741, 0.4562396086277235};
inline constexpr double modulator_gain = 0.21959775615564936 / 4.0;

} // namespace rovivev::modules::filter::vocoder
