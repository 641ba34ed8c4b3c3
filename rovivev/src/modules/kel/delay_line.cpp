#include "modules/kel/delay_line.hpp"

#include "rovivev/numeric.hpp"

#include <cmath>
#include <limits>

namespace rovivev::modules::kel {

namespace {
constexpr std::size_t min_length = 4;
}

DelayLine::DelayLine(std::size_t length)
    : data_(new float[length < min_length ? min_length : length]()),
      n_(length < min_length ? min_length : length) {}

float DelayLine::read(float d) const {
    d = numeric::clamp(d, 1.0f, static_cast<float>(n_ - 3));
    float whole = std::floor(d);
    float t = d - whole;
    std::size_t i = static_cast<std::size_t>(whole);
    float x0 = at(i > 1 ? i - 1 : 1);
    float x1 = at(i);
    float x2 = at(i + 1);
    float x3 = at(i + 2);
    float c1 = 0.5f * (x2 - x0);
    float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    float c3 = 1.5f * (x1 - x2) + 0.5f * (x3 - x0);
    return ((c3 * t + c2) * t + c1) * t + x1;
}

std::size_t line_length(double samples) {
    constexpr std::size_t extra = 4;
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    // fmax also turns NaN into 1; sat_cast keeps huge lengths at the limit.
    std::size_t whole = numeric::sat_cast<std::size_t>(std::ceil(std::fmax(samples, 1.0)));
    return whole > most - extra ? most : whole + extra;
}

} // namespace rovivev::modules::kel
