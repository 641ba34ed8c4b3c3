/*
 * Declares a module whose sections, sweep phase and last output carry over from one sample to the
 * next, while the knobs change only the settings around them. Its two accessors return the
 * computed rate and feedback factor, not the knob values.
 */
#pragma once

// The legacy phaser: two or three swept all-pass sections with feedback.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::phaser {

class Phaser final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

    float sweep_rate() const { return rate_hz_; }
    float feedback_amount() const { return fb_; }

private:
    struct Section {
        float l = 0.0f;
        float b = 0.0f;
    };

    unsigned type_ = 0;
    // Stays in [-1, 1): tick subtracts 2 once it reaches 1.
    double phase_ = 0.0;
    Section sections_[3] = {};
    float rate_hz_ = 2.9754639f;
    float fb_ = 0.0f;
    float feedback_ = 0.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::phaser
