/*
 * Splits each sample into up to max_bands frequency bands, working from the lowest crossover
 * upward. Each crossover runs two second-order sections in a row for the low side and two for the
 * high side, and what remains above goes on to the next one. Optional all-pass sections then give
 * the lower bands the phase shift of the crossovers they skipped.
 */
#include "Multiband/bands.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace multiband {

namespace {

// Square root of 2, the damping of a Butterworth section.
constexpr float k = 1.4142135f;

// Clears tiny leftovers in the filter state, so silence does not decay into slow denormal numbers.
float flush(float v) {
    return std::fabs(v) < 1e-20f ? 0.0f : v;
}

} // namespace

Coefs Coefs::at(float f, float rate) {
    const auto g = static_cast<float>(
        std::tan(std::numbers::pi * static_cast<double>(std::min(f, 0.49f * rate)) / rate));
    Coefs c;
    c.a1 = 1 / (1 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    return c;
}

std::pair<float, float> Bands::Section::run(const Coefs& c, float x) {
    const float d = x - ic2;
    const float bp = c.a1 * ic1 + c.a2 * d;
    const float lp = ic2 + c.a2 * ic1 + c.a3 * d;
    ic1 = flush(2 * bp - ic1);
    ic2 = flush(2 * lp - ic2);
    return {lp, bp};
}

std::array<float, max_bands> Bands::tick(const CrossoverCoefs& coefs, std::size_t count,
                                         bool all_pass, float x) {
    std::array<float, max_bands> bands{};
    if (count <= 1) {
        bands[0] = x;
        return bands;
    }
    for (std::size_t c = 0; c + 1 < count; ++c) {
        Split& s = splits_[c];
        const auto [lp1, bp1] = s.first.run(coefs[c], x);
        bands[c] = s.low.run(coefs[c], lp1).first;
        // The section yields low and band; high is the input minus both parts.
        const float hp1 = x - k * bp1 - lp1;
        const auto [lp3, bp3] = s.high.run(coefs[c], hp1);
        x = hp1 - k * bp3 - lp3;
    }
    bands[count - 1] = x;
    if (all_pass && count >= 3)
        for (std::size_t b = 0; b + 3 <= count; ++b)
            for (std::size_t c = b + 1; c + 2 <= count; ++c) {
                const auto [lp, bp] = all_pass_[b][c].run(coefs[c], bands[b]);
                (void)lp;
                // With four bands, band 0 passes crossovers 1 and 2, band 1 only 2.
                bands[b] = bands[b] - 2 * k * bp;
            }
    return bands;
}

} // namespace multiband
