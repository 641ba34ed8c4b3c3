#pragma once

// Legacy glide: the output follows the input at a rate set by the time law,
// exponentially or linearly, while "On" is high or "Active" is set.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <limits>

namespace rovivev::modules::level::glide {

// Knobs 0 "Time", 1 "Active", 2 "Shape" (linear); inputs In, On.
class Glide final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    void prepare(float rate);

    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    float factor_ = 0.0f;
    float step_ = 0.0f;
    float prepared_time_ = unset;
    float prepared_rate_ = unset;
    float time_ = 64.0f;
    float current_ = 0.0f;
    bool active_ = true;
    bool linear_ = false;
};

} // namespace rovivev::modules::level::glide
