/*
 * Keeps the delay line, the knob values and the one recirculated sample that tick hands to its
 * next call. Instances come from create, because the constructor takes over a line that must
 * already exist.
 */
#pragma once

// A tuned delay with feedback: the legacy comb filter.

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::filter::flt_comb {

class FltComb final : public module::Module {
public:
    // tick caps the delay at 0.15 s, which is 14400 samples at 96 kHz and fits in this length.
    static constexpr std::size_t line_size = 32768;
    // Null when the delay memory cannot be had.
    static module::Box create(const Context& ctx);
    explicit FltComb(fx::DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    fx::DelayLine line_;
    unsigned type_ = 0;
    float freq_ = 64.0f;
    float pitch_mod_ = 0.0f;
    float kbt_ = 0.0f;
    float fb_ = 0.0f;
    float fb_mod_ = 0.0f;
    float level_ = 127.0f;
    // Written at the end of a tick and added to the input at the next.
    float feedback_ = 0.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::filter::flt_comb
