#pragma once

#include "modules/common/lanes.hpp"

#include <array>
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
    template <auto G> friend class MemoLanes;
    std::uint32_t bits_ = 0;
    bool valid_ = false;
    float y_ = 0.0f;
};

// The memos of one function in several voices, worked side by side through a
// block: an argument that holds still in every lane costs one comparison.
// store() hands each voice's memo back what it would hold after the same ticks.
template <auto F> class MemoLanes {
public:
    MemoLanes(const std::array<Memo<F>*, lanes::width>& memos, std::size_t count)
        : memos_(memos), count_(count) {
        for (std::size_t l = 0; l < lanes::width; ++l) {
            bits_[l] = static_cast<std::int32_t>(memos[l]->bits_);
            valid_[l] = memos[l]->valid_ ? -1 : 0;
            y_[l] = memos[l]->y_;
        }
    }

    lanes::F operator()(lanes::F x) {
        const lanes::I bits = std::bit_cast<lanes::I>(x);
        const lanes::I same = (bits == bits_) & valid_;
        if (lanes::all(same))
            return y_;
        // Built in registers (lanes beyond the voices repeat the first one): a
        // vector written lane by lane through memory would stall its next read.
        auto lane = [&](std::size_t l) { return same[l] != 0 ? y_[l] : F(x[l]); };
        const float first = lane(0);
        y_ = lanes::make<lanes::F>(
            [&](std::size_t l) { return l != 0 && l < count_ ? lane(l) : first; });
        bits_ = bits;
        valid_ = lanes::splat(std::int32_t{-1});
        return y_;
    }

    void store() const {
        for (std::size_t l = 0; l < count_; ++l) {
            memos_[l]->bits_ = static_cast<std::uint32_t>(bits_[l]);
            memos_[l]->valid_ = valid_[l] != 0;
            memos_[l]->y_ = y_[l];
        }
    }

private:
    std::array<Memo<F>*, lanes::width> memos_;
    std::size_t count_;
    lanes::I bits_;
    lanes::I valid_;
    lanes::F y_;
};

inline float exp2_of(float x) {
    return std::exp2(x);
}
using Exp2Memo = Memo<exp2_of>;

} // namespace rovivev::modules::custom
