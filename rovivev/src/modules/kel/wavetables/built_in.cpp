/*
 * Generates the frames of the nine built-in banks and turns them into Bank objects once. A
 * generator returns its frames in order of table position, each given as amplitudes of sine
 * partials or as a cycle of 8192 samples. Bank drops the constant offset and scales each frame to
 * a peak of 1, so the formulas here decide shape and not level.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include <cmath>
#include <functional>
#include <numbers>

namespace rovivev::modules::kel::wavetables {

namespace {

constexpr double pi = std::numbers::pi;
constexpr std::size_t cycle_length = 8192;

// Halves away from zero.
double round_away(double x) {
    return std::round(x);
}

// The alternating signs make a saw that rises through 0 at phase 0: partials 1 and 2 are about
// 0.637 and -0.318.
double saw_partial(std::size_t k) {
    const double a = (2.0 / pi) / static_cast<double>(k);
    return k % 2 ? a : -a;
}

// A frame of 8192 samples, sample j from f(j, phi) with phi = 2 pi j / 8192.
Source cycle(const std::function<double(std::size_t, double)>& f) {
    Cycle c;
    c.samples.resize(cycle_length);
    for (std::size_t j = 0; j < cycle_length; ++j)
        c.samples[j] = f(j, 2.0 * pi * static_cast<double>(j) / cycle_length);
    return c;
}

Source partials(std::size_t count, const std::function<double(std::size_t)>& amplitude) {
    Harmonics h;
    h.amplitudes.resize(count);
    for (std::size_t k = 1; k <= count; ++k)
        h.amplitudes[k - 1] = amplitude(k);
    return h;
}

double over31(std::size_t i) {
    return static_cast<double>(i) / 31.0;
}

} // namespace

std::vector<Source> basic() {
    std::vector<Source> out;
    out.push_back(Harmonics{{1.0}});
    // Triangle: odd partials with alternating signs, so 1 is about 0.811, 3 is -0.090 and the even
    // ones are 0.
    out.push_back(partials(max_partials, [](std::size_t k) {
        const double a = 8.0 / (pi * pi) / static_cast<double>(k * k);
        return k % 4 == 1 ? a : k % 4 == 3 ? -a : 0.0;
    }));
    out.push_back(partials(max_partials, saw_partial));
    out.push_back(partials(max_partials, [](std::size_t k) {
        return k % 2 ? 4.0 / (pi * static_cast<double>(k)) : 0.0;
    }));
    return out;
}

std::vector<Source> pulse() {
    std::vector<Source> out;
    for (std::size_t i = 0; i < 32; ++i) {
        // The high part narrows from half the cycle to 0.03 of it, 246 of the 8192 samples.
        const double width = 0.5 - 0.47 * over31(i);
        out.push_back(cycle([width](std::size_t j, double) {
            return static_cast<double>(j) / cycle_length < width ? 1.0 : -1.0;
        }));
    }
    return out;
}

std::vector<Source> additive() {
    std::vector<Source> out;
    for (std::size_t i = 0; i < 32; ++i) {
        // Counts run from 1 to 512, evenly in octaves. Rounding gives the first three frames one
        // partial each, as 2^(18/31) is about 1.496.
        const auto count = static_cast<std::size_t>(round_away(std::exp2(9.0 * over31(i))));
        out.push_back(partials(count, saw_partial));
    }
    return out;
}

std::vector<Source> resonant() {
    std::vector<Source> out;
    for (std::size_t i = 0; i < 32; ++i) {
        // The resonance climbs from partial 2 to partial 64. At f = 1 the divisor is 0.2, a boost
        // of 5; at f = 2 it is about 3.03, a cut.
        const double a = std::exp2(1.0 + 5.0 * over31(i));
        out.push_back(partials(max_partials, [a](std::size_t k) {
            const double f = static_cast<double>(k) / a;
            return saw_partial(k) /
                   std::sqrt((f / 5.0) * (f / 5.0) + (1.0 - f * f) * (1.0 - f * f));
        }));
    }
    return out;
}

std::vector<Source> sync() {
    std::vector<Source> out;
    for (std::size_t i = 0; i < 32; ++i) {
        // r goes from 1 to 8 ramps per cycle; a fractional r cuts the last ramp short, as hard
        // sync does.
        const double r = std::exp2(3.0 * over31(i));
        out.push_back(cycle([r](std::size_t j, double) {
            const double x = static_cast<double>(j) * r / cycle_length;
            return 2.0 * (x - std::trunc(x)) - 1.0;
        }));
    }
    return out;
}

std::vector<Source> fm() {
    std::vector<Source> out;
    for (std::size_t i = 0; i < 32; ++i) {
        const double index = 8.0 * over31(i);
        // The modulator runs at the carrier's own frequency, so the cycle closes whatever the
        // index.
        out.push_back(cycle(
            [index](std::size_t, double phi) { return std::sin(phi + index * std::sin(phi)); }));
    }
    return out;
}

std::vector<Source> fold() {
    std::vector<Source> out;
    for (std::size_t i = 0; i < 32; ++i) {
        // g runs from pi / 2, where the sine just reaches its peak without folding, to 6 pi.
        const double g = (11.0 * over31(i) + 1.0) * pi / 2.0;
        out.push_back(cycle([g](std::size_t, double phi) { return std::sin(g * std::sin(phi)); }));
    }
    return out;
}

std::vector<Source> vowels() {
    static constexpr double formants[5][3] = {{730, 1090, 2440},
                                              {530, 1840, 2480},
                                              {270, 2290, 3010},
                                              {570, 840, 2410},
                                              {300, 870, 2240}};
    std::vector<Source> out;
    for (const auto& f : formants) {
        out.push_back(partials(max_partials, [&f](std::size_t k) {
            // The formants are placed for a fundamental of 110 Hz. In the first frame partial 7 is
            // at 770 Hz, 40 above the formant at 730, so its first bump is 0.6.
            const double hz = 110.0 * static_cast<double>(k);
            auto bump = [hz](double centre, double width) {
                const double d = (hz - centre) / width;
                return 1.0 / std::sqrt(d * d + 1.0);
            };
            return (bump(f[0], 30.0) + 0.5 * bump(f[1], 45.0) + 0.25 * bump(f[2], 60.0)) /
                   std::sqrt(static_cast<double>(k));
        }));
    }
    return out;
}

std::vector<Source> bits() {
    std::vector<Source> out;
    for (std::size_t i = 0; i < 24; ++i) {
        // steps counts the gaps between levels, from 63 down to 1. With 1 the output is either -1
        // or 1; the minimum of 2 levels keeps the divisor above 0.
        const double steps =
            std::max(round_away(std::exp2(6.0 - 5.0 * static_cast<double>(i) / 23.0)), 2.0) - 1.0;
        out.push_back(cycle([steps](std::size_t, double phi) {
            return 2.0 * round_away((std::sin(phi) + 1.0) * 0.5 * steps) / steps - 1.0;
        }));
    }
    return out;
}

const std::array<Bank, built_in_count>& built_in() {
    // The first call does all the transforms, and concurrent first callers wait for it. The order
    // here is the table number that Wavetable indexes by.
    static const std::array<Bank, built_in_count> banks = {
        Bank(basic(), false),    Bank(pulse(), false),  Bank(additive(), false),
        Bank(resonant(), false), Bank(sync(), false),   Bank(fm(), false),
        Bank(fold(), false),     Bank(vowels(), false), Bank(bits(), false),
    };
    return banks;
}

} // namespace rovivev::modules::kel::wavetables
