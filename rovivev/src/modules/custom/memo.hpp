#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace rovivev::modules::custom {

// The last result of a pure function of one float, recomputed only when the
// argument changes bit for bit: a pitch, rate or cutoff that holds still costs
// no transcendental per sample, and the result is always the one F gives.
template <auto F> class Memo {
public:
    float operator()(float x) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        if (bits != bits_ || !valid_) {
            bits_ = bits;
            valid_ = true;
            y_ = F(x);
        }
        return y_;
    }

private:
    std::uint32_t bits_ = 0;
    bool valid_ = false;
    float y_ = 0.0f;
};

inline float exp2_of(float x) {
    return std::exp2(x);
}
using Exp2Memo = Memo<exp2_of>;

} // namespace rovivev::modules::custom
