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
    const float whole = std::floor(d);
    const float t = d - whole;
    const std::size_t i = static_cast<std::size_t>(whole);

    // x1 sits i samples back; x2 and x3 are older, x0 newer (but never newer
    // than the newest sample).
    std::size_t at1 = pos_ + n_ - i;
    if (at1 >= n_)
        at1 -= n_;
    const std::size_t at2 = at1 == 0 ? n_ - 1 : at1 - 1;
    const std::size_t at3 = at2 == 0 ? n_ - 1 : at2 - 1;
    const float x1 = data_[at1];
    const float x0 = i > 1 ? data_[at1 + 1 == n_ ? 0 : at1 + 1] : x1;
    const float x2 = data_[at2];
    const float x3 = data_[at3];

    const float c1 = 0.5f * (x2 - x0);
    const float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    const float c3 = 1.5f * (x1 - x2) + 0.5f * (x3 - x0);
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
