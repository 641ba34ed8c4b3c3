/*
 * Gives the logic modules their times, from about 0.1 ms to 1 s in range 0 and ten or a hundred
 * times that in ranges 1 and 2.
 */
#include "modules/logic/timing.hpp"

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::logic {

double logic_time(float k, unsigned range) {
    constexpr double ranges[] = {0.01, 0.1, 1.0};
    double m = 0.933269244944 - 0.000643966018 * static_cast<double>(k);
    return ranges[std::min(range, 2u)] / (96000.0 * std::pow(m, 100.0));
}

double LogicTime::operator()(float k, unsigned range) {
    // Skips the power while the knob and range stand still; the initial k_ of -1 lies outside
    // 0..127, so the first call computes.
    if (k != k_ || range != range_) {
        k_ = k;
        range_ = range;
        seconds_ = logic_time(k, range);
    }
    return seconds_;
}

float modulated_time(float time, float amount, float input) {
    return numeric::clamp(time + amount * 512.0f * input, 0.0f, 127.0f);
}

} // namespace rovivev::modules::logic
