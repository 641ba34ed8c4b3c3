#include "number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace ruvazidiv {

namespace {

// True when a JSON number whose double conversion is out of range is too
// large (rather than too small) for a double.
bool too_large(std::string_view text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    long digits_before_point = 0; // significant digits before the point
    long leading_zeros_after_point = 0;
    bool seen_nonzero = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        seen_nonzero = seen_nonzero || text[i] != '0';
        if (seen_nonzero)
            ++digits_before_point;
    }
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (!seen_nonzero && text[i] == '0')
                ++leading_zeros_after_point;
            seen_nonzero = seen_nonzero || text[i] != '0';
        }
    if (!seen_nonzero)
        return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        for (; i < text.size(); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1L << 40);
        if (negative)
            exponent = -exponent;
    }
    long magnitude = digits_before_point > 0 ? digits_before_point + exponent
                                             : exponent - leading_zeros_after_point;
    return magnitude > 0;
}

float to_f32(double d) {
    // Rounds as the hardware does, without the undefined conversion of a
    // double beyond the float range.
    constexpr double largest = std::numeric_limits<float>::max();
    // Halfway between the largest float and 2^128: from here on round to infinity.
    const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::fabs(d) > largest) {
        float big = std::fabs(d) >= halfway ? std::numeric_limits<float>::infinity()
                                            : std::numeric_limits<float>::max();
        return d < 0 ? -big : big;
    }
    return static_cast<float>(d);
}

} // namespace

float read_f64_as_f32(rovivev::json::Reader& in) {
    if (in.peek() != rovivev::json::Type::number)
        in.invalid_type("f32");
    std::string_view text = in.skip();
    double d = 0.0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        if (too_large(text))
            in.fail("number out of range");
        return text.starts_with('-') ? -0.0f : 0.0f;
    }
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        in.fail("invalid number");
    return to_f32(d);
}

} // namespace ruvazidiv
