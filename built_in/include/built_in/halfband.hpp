#pragma once

// Coefficients of the polyphase IIR half-band design, in closed form from
// elliptic functions: `count` all-pass coefficients of order 2 × count + 1.

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace built_in::halfband {

// The coefficients for elliptic modulus k, nome q and its fourth root.
template <std::size_t count>
std::array<double, count> coefficients(double k, double q, double q_quarter) {
    constexpr double order = 2.0 * count + 1.0;
    constexpr double pi = std::numbers::pi;
    std::array<double, count> c{};
    for (std::size_t i = 0; i < count; ++i) {
        const double n = double(i + 1);
        double num = 0, den = 0.5;
        for (int j = 0; j < 30; ++j) {
            const double sign = j % 2 ? -1.0 : 1.0;
            num += sign * std::pow(q, double(j * (j + 1))) * std::sin((2 * j + 1) * n * pi / order);
            if (j > 0)
                den += sign * std::pow(q, double(j * j)) * std::cos(2 * j * n * pi / order);
        }
        const double w = q_quarter * num / den;
        const double w2 = w * w;
        const double x = std::sqrt(std::max(0.0, (1 - w2 / k) * (1 - w2 * k))) / (1 + w2);
        c[i] = (1 - x) / (1 + x);
    }
    return c;
}

// The arithmetic-geometric mean of a and b.
inline double agm(double a, double b) {
    for (int i = 0; i < 64 && a != b; ++i) {
        const double m = (a + b) / 2;
        b = std::sqrt(a * b);
        if (m == a)
            break;
        a = m;
    }
    return a;
}

// The design for a transition width tb (a fraction of the sample rate).
template <std::size_t count> std::array<double, count> design(double tb) {
    const double t = std::tan((1 - 2 * tb) * std::numbers::pi / 4);
    const double k = t * t;
    const double kp = std::sqrt(1 - k * k);
    const double q = std::exp(-std::numbers::pi * agm(1, kp) / agm(1, k));
    return coefficients<count>(k, q, std::pow(q, 0.25));
}

} // namespace built_in::halfband
