#pragma once

// Steady-state sine gains through a module, for the legacy filter tests.

#include "support/module_harness.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::testkit {

// The gain in dB of a sine of `hz` and amplitude `amp` from input `in` to
// output `out`, measured as the peak over the second half of `seconds`.
inline double sine_gain_db(ModuleHarness& h, double hz, float amp = 0.01f, std::size_t in = 0,
                           std::size_t out = 0, double seconds = 1.0) {
    const float rate = h.context().rate;
    const auto n = static_cast<std::size_t>(seconds * rate);
    double peak = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        h.input(in, amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / rate)));
        h.tick();
        if (i > n / 2)
            peak = std::fmax(peak, std::fabs(h.out(out)));
    }
    return 20.0 * std::log10(peak / amp);
}

} // namespace rovivev::testkit
