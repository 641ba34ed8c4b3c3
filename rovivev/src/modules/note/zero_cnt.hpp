#pragma once

// The legacy zero-crossing counter: the pitch of the time between rising
// zero crossings.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::note::zero_cnt {

class ZeroCnt final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;

private:
    std::uint32_t counter_ = 0;
    std::uint32_t period_ = 0; // samples; 0 while none is known
    float previous_ = 0.0f;
};

} // namespace rovivev::modules::note::zero_cnt
