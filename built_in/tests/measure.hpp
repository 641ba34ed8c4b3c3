#pragma once

// Measurements on recorded output.

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace built_in_test {

// The mean frequency from the first to the last rising zero crossing
// (interpolated), in hertz; 0 when there are fewer than two.
inline double crossing_frequency(const std::vector<float>& x, double rate) {
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0)
                first = at;
            last = at;
            ++count;
        }
    return count < 2 ? 0.0 : (count - 1) * rate / (last - first);
}

// The magnitude of x at `hz` (a Hann-windowed single-bin transform).
inline double magnitude_at(const std::vector<float>& x, double hz, double rate) {
    std::complex<double> sum = 0;
    const double n = double(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n);
        sum += double(x[i]) * w * std::polar(1.0, -2 * std::numbers::pi * hz * double(i) / rate);
    }
    return std::abs(sum) * 4 / n;
}

inline double rms(const std::vector<float>& x, std::size_t from = 0) {
    double s = 0;
    for (std::size_t i = from; i < x.size(); ++i)
        s += double(x[i]) * x[i];
    return std::sqrt(s / double(x.size() - from));
}

} // namespace built_in_test

namespace built_in_test {

// The frequency of each period between rising zero crossings (interpolated).
inline std::vector<double> period_frequencies(const std::vector<float>& x, double rate) {
    std::vector<double> f;
    double previous = -1;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (previous >= 0)
                f.push_back(rate / (at - previous));
            previous = at;
        }
    return f;
}

} // namespace built_in_test
