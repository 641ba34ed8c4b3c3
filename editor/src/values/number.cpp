/*
 * Turns numbers into text: the fixed forms round first and then print, plain prints unrounded.
 */
#include "kelplugin/editor/values.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelplugin::editor::values {

namespace {

double rounded(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Halves go away from zero, so 0.125 with two decimals becomes 0.13.
    return std::round(v * scale) / scale;
}

std::string printed(const char* format, int decimals, double v) {
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, format, decimals, v);
    // snprintf returns the full length even when the text was cut, so the length is capped to the
    // buffer.
    return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buf - 1));
}

} // namespace

std::string C::fixed(int decimals) const {
    return printed("%.*f", decimals, rounded(value_, decimals));
}

std::string C::signed_fixed(int decimals) const {
    return printed("%+.*f", decimals, rounded(value_, decimals));
}

// Gives the shortest text that reads back as the same value.
std::string C::plain() const {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value_);
    return ec == std::errc{} ? std::string(buf, end) : std::string{};
}

} // namespace kelplugin::editor::values
