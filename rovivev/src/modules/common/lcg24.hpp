#pragma once

// The 24-bit linear congruential generators of the legacy control modules,
// x' = (x * 732573 + c) mod 2^24, with a jump over any number of steps in
// logarithmic time.

#include <cstdint>

namespace rovivev::modules::common {

struct Lcg24 {
    static constexpr std::uint32_t mask = 0xFFFFFF;
    static constexpr std::uint32_t multiplier = 732573;

    std::uint32_t increment;

    constexpr std::uint32_t next(std::uint32_t x) const {
        return static_cast<std::uint32_t>((std::uint64_t{x & mask} * multiplier + increment) &
                                          mask);
    }

    // The state after `steps` steps from x: the affine map raised to a power by
    // repeated squaring.
    constexpr std::uint32_t jump(std::uint32_t x, std::uint64_t steps) const {
        std::uint64_t mul = 1, add = 0;                        // the map applied so far
        std::uint64_t sq_mul = multiplier, sq_add = increment; // the map applied 2^i times
        while (steps != 0) {
            if (steps & 1) {
                mul = (mul * sq_mul) & mask;
                add = (add * sq_mul + sq_add) & mask;
            }
            sq_add = (sq_add * sq_mul + sq_add) & mask;
            sq_mul = (sq_mul * sq_mul) & mask;
            steps >>= 1;
        }
        return static_cast<std::uint32_t>((mul * (x & mask) + add) & mask);
    }
};

// A 24-bit value read as a signed number: -2^23 .. 2^23 - 1.
constexpr std::int32_t signed24(std::uint32_t x) {
    x &= Lcg24::mask;
    return static_cast<std::int32_t>(x) - static_cast<std::int32_t>((x & 0x800000u) << 1);
}

} // namespace rovivev::modules::common
