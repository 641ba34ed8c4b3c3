#pragma once

// The 24-bit fixed-point arithmetic of the legacy random generators: a value v
// stands for v / 2^23. The generators, the knob conversions, the random walk
// that shapes consecutive values and the output stage.

#include "modules/common/lcg24.hpp"
#include "modules/common/level_law.hpp"

#include <cstdint>

namespace rovivev::modules::random {

inline constexpr std::int64_t one = common::fix_one;
inline constexpr std::int64_t max24 = common::fix_max;
inline constexpr std::int64_t min24 = common::fix_min;

using common::clamp24;
// A signal as a 24-bit value: round(v * 2^23), limited to the 24-bit range.
using common::to_fix;

// A 0..127 knob rounded to a whole number.
int knob_k(float v);

// Knob conversions.
std::int64_t step_coefficient(int k);   // g of the random walk
std::int64_t step_gain(std::int64_t g); // G of the random walk, about 2048 * sqrt(2^23 / g)
std::int64_t prob_threshold(int k);
std::int64_t mod_depth(int k); // also the "Step" level of "RndClkB"
std::int64_t pattern_offset(int k);
std::int64_t bank_offset(int k);

// The gain G of a coefficient g without a square root: a straight line between
// the ends of each factor-4 band of g.
std::int64_t approx_gain(std::int64_t g);

// "OutType" 0 bipolar, 1 positive, 2 negative (higher counts as 2).
struct OutScale {
    std::int64_t scale = max24;
    std::int64_t offset = 0;
};
OutScale out_scale(float out_type);

// The output stage: a quarter of the scaled value, as a legacy signal; 0 when off.
float out_value(std::int64_t v, OutScale s, bool on);

// The clocked generator: x' = x * 732573 + 3545443 on 24 bits, read signed.
inline constexpr common::Lcg24 clocked_lcg{3545443};
inline std::int64_t clocked_next(std::int64_t s) {
    return common::signed24(clocked_lcg.next(static_cast<std::uint32_t>(s)));
}

// The shift-register generator of "RndClkB" "Character" 1.
std::int64_t shift_next(std::int64_t s);

// One step of the random walk towards a draw t: a one-pole low-pass on the
// filter state m, scaled back and folded into the 24-bit range. Returns the new
// target value.
std::int64_t walk(std::int64_t& m, std::int64_t t, std::int64_t g, std::int64_t gain);

} // namespace rovivev::modules::random
