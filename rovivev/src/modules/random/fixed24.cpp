#include "modules/random/fixed24.hpp"

#include "rovivev/numeric.hpp"

#include <bit>
#include <cmath>

namespace rovivev::modules::random {

int knob_k(float v) {
    return static_cast<int>(numeric::clamp(numeric::round_half_away(v), 0.0f, 127.0f));
}

std::int64_t step_coefficient(int k) {
    if (k >= 127)
        return max24;
    const std::int64_t sq = 512 * std::int64_t{k} * k;
    return (sq < 8388095 ? sq : 8388095) + 512;
}

std::int64_t step_gain(std::int64_t g) {
    const double root = std::sqrt(8388608.0 / static_cast<double>(g));
    return static_cast<std::int64_t>(2048.0 * (root < 8192.0 ? root : 8192.0));
}

std::int64_t prob_threshold(int k) {
    return k >= 127 ? max24 : std::int64_t{k} * (1 << 17) - one;
}

std::int64_t mod_depth(int k) {
    return k >= 127 ? max24 : std::int64_t{k} * (1 << 16);
}

std::int64_t pattern_offset(int k) {
    return k >= 127 ? (1 << 21) : std::int64_t{k} * (1 << 15) - (1 << 21);
}

std::int64_t bank_offset(int k) {
    return k >= 127 ? (1 << 14) : std::int64_t{k} * (1 << 8) - (1 << 14);
}

std::int64_t approx_gain(std::int64_t g) {
    // g = h * 2^j with j even and h in 2^21 .. 2^23 - 1; g lies in 512 .. 2^23 - 1,
    // so j is 0 or negative.
    const int top = std::bit_width(static_cast<std::uint64_t>(g)) - 1; // 9 .. 22
    const int j = (top - 21) % 2 == 0 ? top - 21 : top - 22;
    const std::int64_t h = g << -j;
    return ((h * -2796203 >> 23) + 4893355) >> (j / 2 + 10);
}

OutScale out_scale(float out_type) {
    const float t = numeric::clamp(out_type, 0.0f, 2.0f);
    if (t >= 2.0f)
        return {one / 2, -(one / 2)};
    if (t >= 1.0f)
        return {one / 2, one / 2};
    return {max24, 0};
}

float out_value(std::int64_t v, OutScale s, bool on) {
    if (!on)
        return 0.0f;
    const std::int64_t w = clamp24((((v * s.scale) >> 23) + s.offset) >> 2);
    return static_cast<float>(w) * 0x1p-23f;
}

std::int64_t shift_next(std::int64_t s) {
    const auto u = static_cast<std::uint32_t>(s) & common::Lcg24::mask;
    std::uint32_t t = (u << 1) & common::Lcg24::mask;
    if (t == 0)
        t = 15677143;
    if (u & 0x800000u)
        t ^= 8858433;
    return common::signed24(t);
}

std::int64_t walk(std::int64_t& m, std::int64_t t, std::int64_t g, std::int64_t gain) {
    const std::int64_t x = 2 * gain * t;
    // g * (x - m) / 2^23, rounded down, with the high and the low 24 bits of the
    // difference scaled apart so that the product stays within 64 bits.
    const std::int64_t d = x - m;
    m += 2 * g * (d >> 24) + ((g * (d & 0xFFFFFF)) >> 23);

    const std::int64_t lo = -(std::int64_t{1} << 47);
    const std::int64_t hi = max24 << 24;
    const std::int64_t wide = m * 64 < lo ? lo : m * 64 > hi ? hi : m * 64;
    std::int64_t y = wide >> 17;
    // Values outside the range are mirrored back; the mirror of a value with no
    // fraction left by the shift lies one higher.
    const std::int64_t exact = (wide & 0x1FFFF) == 0 ? 1 : 0;
    if (y >= one)
        y = 2 * one - 1 - y + exact;
    else if (y < -one)
        y = -2 * one - 1 - y + exact;
    return clamp24(y);
}

} // namespace rovivev::modules::random
