/*
 * Sums against a cosine and a sine together, so the result does not depend on the signal's phase.
 */
#include "rig.hpp"

#include <cmath>
#include <numbers>

namespace kel_rig {

double amplitude_at(const std::vector<float>& x, double hz, double rate) {
    double re = 0.0, im = 0.0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    for (std::size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(w * static_cast<double>(i));
        im += x[i] * std::sin(w * static_cast<double>(i));
    }
    // Over whole periods amplitude A sums to A * n / 2, hence the factor 2 / n.
    return 2.0 * std::hypot(re, im) / static_cast<double>(x.size());
}

} // namespace kel_rig
