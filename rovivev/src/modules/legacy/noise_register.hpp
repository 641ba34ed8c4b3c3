#pragma once

// The 24-bit noise register of the legacy noise sources.

#include <cstdint>

namespace rovivev::modules::legacy {

struct NoiseRegister {
    std::uint32_t s = 1; // 1 .. 2^24 - 1

    // One step; returns the new word as a white sample, -1 <= white < 1.
    float step() {
        std::uint32_t t = (s << 1) & 0xFFFFFEu;
        if (s & 0x800000u)
            t ^= 0xD71D87u;
        s = t;
        std::int32_t v =
            static_cast<std::int32_t>(t & 0x7FFFFFu) - static_cast<std::int32_t>(t & 0x800000u);
        return static_cast<float>(v) * (1.0f / 8388608.0f);
    }

    // Starts the register from the low 24 bits of n, or 1 when those are 0.
    void seed(std::uint32_t n) {
        s = n & 0xFFFFFFu;
        if (s == 0)
            s = 1;
    }
};

} // namespace rovivev::modules::legacy
