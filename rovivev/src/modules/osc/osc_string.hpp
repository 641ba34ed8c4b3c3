#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

#include <limits>

namespace rovivev::modules::osc::osc_string {

// The loop gain of a Decay knob value: 0 at 0, 1 at 127.
float decay_gain_of(float decay);

// A plucked-string delay loop excited by its input.
class OscString final : public module::Module {
public:
    static constexpr std::size_t line_size = 16384;

    // The module with its zeroed loop memory; null when the memory cannot be had.
    static module::Box create(const Context& ctx);
    explicit OscString(fx::DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    float decay_gain() const { return decay_gain_; }
    // The loop's read delay in samples for the given inputs and context.
    float read_delay(std::span<const float> in, const Context& ctx) const;

private:
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    fx::DelayLine line_;
    PitchKnobs pitch_;
    float decay_gain_ = decay_gain_of(80.0f); // 0.9792703
    float damping_ = 1.0f;
    float v_ = 0.0f;
    float cached_damping_ = unset;
    float cached_rate_ = unset;
    float coefficient_ = 1.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::osc::osc_string
