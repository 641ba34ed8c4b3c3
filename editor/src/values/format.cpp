// The formatting pieces of the legacy read-outs. Frequencies and times print
// the number rounded to single precision, as the hardware computes them; their
// bounds are the largest single-precision numbers below 1, 10, 100, 1000,
// 10000 (and 999.5), so that a value that prints as the bound takes the next form.

#include "kelplugin/editor/values.hpp"

#include <algorithm>
#include <string>

namespace kelplugin::editor::values {

namespace {

constexpr double below_1 = 0.9999999701976776;
constexpr double below_10 = 9.999999523162842;
constexpr double below_100 = 99.99999618530273;
constexpr double below_1000 = 999.9999694824219;
constexpr double below_10000 = 9999.99951171875;
constexpr double below_999_5 = 999.4999694824219;
constexpr double below_9995 = 9994.99951171875;

double single(double x) {
    return static_cast<double>(static_cast<float>(x));
}

std::string fixed(double v, int decimals) {
    return C(v).fixed(decimals);
}

// Right-aligned in four characters.
std::string aligned(std::string s) {
    if (s.size() < 4)
        s.insert(0, 4 - s.size(), ' ');
    return s;
}

} // namespace

// The factor is 100/128, so 1 gives 0.78125 and prints as "0.8". The quarter steps print without a
// decimal, and 127, which would come out as 99.2, is shown as the full 100.
std::string percent(int v) {
    switch (v) {
    case 0:
        return "0";
    case 32:
        return "25";
    case 64:
        return "50";
    case 96:
        return "75";
    case 127:
        return "100";
    default:
        return fixed(static_cast<float>(v) * 0.78125f, 1);
    }
}

// Centred on 64: 0 gives "-64" and 64 gives "0". The top value prints 64 instead of 63, so both
// ends look equal.
std::string bipolar(int v) {
    return v == 127 ? "64" : std::to_string(v - 64);
}

// Works on whole numbers: 7 gives 3 and a remainder, so "3.5". The top would be 63.5 but prints as
// "64.0". A negative v would lose its sign in the division.
std::string half(int v) {
    if (v == 127)
        return "64.0";
    return std::to_string(v / 2) + (v % 2 != 0 ? ".5" : ".0");
}

std::string range(int v) {
    if (v == 0)
        return "0";
    if (v == 127)
        return "±64";
    return "±" + fixed(v / 2.0, 1);
}

// The name table is entered three places on, while the octave changes at multiples of 12: 60 takes
// entry 3 and octave 4, 57 takes entry 0 and octave 3. n must not be negative.
std::string note(int n) {
    return std::string(display_tables::NOTE_NAMES[static_cast<std::size_t>((n + 3) % 12)]) +
           std::to_string(n / 12 - 1);
}

std::string rate(double x) {
    const double p = single(x);
    // Very slow rates are shown as a period: 0.05 gives "20.0s".
    if (x < 0.1)
        return fixed(1.0 / p, 1) + "s";
    if (x < below_10)
        return fixed(p, 2) + "Hz";
    if (x < below_100)
        return fixed(p, 1) + "Hz";
    return fixed(p, 0) + "Hz";
}

std::string freq_a(double x, std::string_view unit) {
    const double p = single(x);
    const std::string u(unit);
    // This test takes the rounded p, unlike those below. An x just under 0.1 whose single is above
    // it therefore prints as "100m", not "100.0m".
    if (p < 0.1)
        return fixed(1000.0 * p, 1) + "m" + u;
    if (x < below_1)
        return fixed(1000.0 * p, 0) + "m" + u;
    if (x < below_10)
        return fixed(p, 3) + u;
    if (x < below_100)
        return fixed(p, 2) + u;
    if (x < below_1000)
        return fixed(p, 1) + u;
    if (x < below_10000)
        return fixed(p / 1000.0, 2) + "k" + u;
    return fixed(p / 1000.0, 1) + "k" + u;
}

std::string freq_b(double x) {
    const double p = single(x);
    if (p < 0.01)
        return fixed(1000.0 * p, 3) + "mHz";
    if (p < 0.1)
        return fixed(1000.0 * p, 2) + "mHz";
    if (x < below_1)
        return fixed(1000.0 * p, 1) + "mHz";
    if (x < below_10)
        return fixed(p, 4) + "Hz";
    if (x < below_100)
        return fixed(p, 3) + "Hz";
    if (x < below_1000)
        return fixed(p, 2) + "Hz";
    if (x < below_10000)
        return fixed(p / 1000.0, 3) + "kHz";
    // The added 5 is half of the last printed digit and comes on top of the rounding in fixed, so
    // this form rounds upwards: 12001 gives "12.01kHz".
    return fixed((p + 5.0) / 1000.0, 2) + "kHz";
}

std::string time_a(double seconds) {
    const double m = 1000.0 * seconds;
    const double p = 1000.0 * single(seconds);
    if (m < below_10)
        return fixed(p, 2) + "m";
    if (m < below_100)
        return fixed(p, 1) + "m";
    // The limit is 999.5 because anything from there on would round to 1000 without decimals;
    // 999.6 ms prints as "1.00s" instead.
    if (m < below_999_5)
        return fixed(p, 0) + "m";
    if (m < below_10000)
        return fixed(p / 1000.0, 2) + "s";
    return fixed((p + 50.0) / 1000.0, 1) + "s";
}

// Coarser than time_a: one decimal fewer below 10 ms, and none from there on, so 12.34 ms is
// "12m".
std::string time_b(double seconds) {
    const double m = 1000.0 * seconds;
    const double p = 1000.0 * single(seconds);
    if (m < below_10)
        return fixed(p, 1) + "m";
    if (m < below_999_5)
        return fixed(p, 0) + "m";
    if (m < below_10000)
        return fixed(p / 1000.0, 1) + "s";
    return fixed((p + 50.0) / 1000.0, 1) + "s";
}

std::string time_c(double seconds) {
    const double m = 1000.0 * seconds;
    const double p = 1000.0 * single(seconds);
    // Padding keeps the width steady as the digits change: 5 ms gives " 5.0m".
    if (m < below_100)
        return aligned(fixed(p, 1)) + "m";
    if (m < below_999_5)
        return aligned(fixed(p, 0)) + "m";
    // Two decimals stop at 9.995 s, where they would round to "10.00"; 9.996 s prints as "10.0s".
    if (m < below_9995)
        return fixed(p / 1000.0, 2) + "s";
    return fixed(p / 1000.0, 1) + "s";
}

std::string time_d(double seconds) {
    if (1000.0 * seconds < below_10)
        return fixed(1000.0 * single(seconds), 2) + "m";
    return time_c(seconds);
}

std::string delay_time(int v, int steps, int mode) {
    // Four neighbouring values share a table entry, and the cap holds v above 127 at entry 31.
    // Modes other than 0 and 1 give an empty text.
    if (mode == 1)
        return std::string(display_tables::DELAY_CLOCK[std::min(v / 4, 31)]);
    if (mode != 0)
        return {};
    // The added 1 keeps the time above zero at v = 0. With v = 96 and steps = 10 it is 961/96000
    // s, shown as "10.0m".
    const double t = (static_cast<double>(v) * steps + 1.0) / 96000.0;
    if (t < 0.01)
        return fixed(1000.0 * t, 2) + "m";
    if (t < 0.1)
        return fixed(1000.0 * t, 1) + "m";
    if (t < 1.0)
        return fixed(1000.0 * t, 0) + "m";
    return fixed(t, 3) + "s";
}

} // namespace kelplugin::editor::values
