#pragma once

// "seqCtr": a 16-step table read by a control input, with events, a short
// trigger on each change of step and an optional crossfade between steps.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::seq::seq_ctr {

class SeqCtr final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    std::size_t n_lights() const override { return 17; }
    void lights(std::span<float> out) override;

private:
    std::array<bool, 16> events_{};
    std::array<std::int64_t, 16> values_{}; // 2^23 is 1.0
    unsigned last_step_ = 0;
    float trigger_timer_ = 0.0f; // samples
    bool pulse_ = false;
    bool bipolar_ = true;
    std::uint8_t crossfade_ = 0;
};

} // namespace rovivev::modules::seq::seq_ctr
