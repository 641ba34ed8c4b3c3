#pragma once

// Two delays fed from one input, each with its own feedback and a cross
// feedback from the other, one tone setting and a dry/wet balance.

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::dly_stereo {

class DlyStereo final : public module::Module {
public:
    static constexpr std::size_t line_size = 262144;
    // Null when either delay memory cannot be had (the other is then released).
    static module::Box create(const Context& ctx);
    DlyStereo(DelayLine left, DelayLine right) : left_(std::move(left)), right_(std::move(right)) {}

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;

private:
    DelayLine left_;
    DelayLine right_;
    float time_l_ = 64.0f;
    float time_r_ = 64.0f;
    float fb_l_ = 0.5f;
    float fb_r_ = 0.5f;
    float xfb_l_ = 0.0f;
    float xfb_r_ = 0.0f;
    unsigned range_ = 0;
    delay_b::Tone tone_l_;
    delay_b::Tone tone_r_;
    float feedback_l_ = 0.0f;
    float feedback_r_ = 0.0f;
    float lp_ = 127.0f;
    float dry_wet_ = 0.5f;
    float hp_ = 0.0f;
    bool time_mode_ = false;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::dly_stereo
