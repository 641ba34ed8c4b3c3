#pragma once

// Steady-state sine measurements through a module, for the compiled-in Faust
// kinds' response tests.

#include "support/module_harness.hpp"

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace rovivev::testkit {

// A sine of `hz` and amplitude `amp` into input `in`: runs `settle` samples,
// then returns, for every output, its amplitude ratio to the input at that
// frequency, projected over one second (a whole number of cycles for whole hertz).
inline std::vector<double> sine_gains(ModuleHarness& h, double hz, std::size_t in = 0,
                                      float amp = 0.5f, std::size_t settle = 48000) {
    const double rate = h.context().rate;
    const auto window = static_cast<std::size_t>(rate);
    const double w = 2.0 * std::numbers::pi * hz / rate;
    std::vector<std::complex<double>> sums(h.outputs().size());
    for (std::size_t n = 0; n < settle + window; ++n) {
        h.input(in, amp * static_cast<float>(std::sin(w * static_cast<double>(n))));
        h.tick();
        if (n < settle)
            continue;
        const std::complex<double> turn = std::polar(1.0, -w * static_cast<double>(n));
        for (std::size_t o = 0; o < sums.size(); ++o)
            sums[o] += static_cast<double>(h.out(o)) * turn;
    }
    std::vector<double> gains;
    for (const std::complex<double>& sum : sums)
        gains.push_back(2.0 * std::abs(sum) / (static_cast<double>(window) * amp));
    return gains;
}

inline double sine_gain(ModuleHarness& h, double hz, std::size_t in = 0, std::size_t out = 0,
                        float amp = 0.5f, std::size_t settle = 48000) {
    return sine_gains(h, hz, in, amp, settle).at(out);
}

// The point e^{jw} of a frequency on the unit circle, and its inverse z^-1.
inline std::complex<double> z_inverse(double hz, double rate) {
    return std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
}

inline double db(double gain) {
    return 20.0 * std::log10(gain);
}

} // namespace rovivev::testkit
