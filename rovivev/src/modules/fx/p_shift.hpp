#pragma once

// The legacy pitch shifter: two taps a half window apart sweep through a
// short delay memory and are crossfaded with parabolic weights.

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::p_shift {

inline constexpr std::size_t line_size = 32768;

// The two-tap core shared with the scratch effect. Advances the window phase
// for playback speed v with window selector d (0..3) and returns the mix.
double two_taps(const DelayLine& line, double& phase, double v, unsigned d, float rate);

class PShift final : public module::Module {
public:
    static module::Box create(const Context& ctx);
    explicit PShift(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    double phase() const { return phase_; }

private:
    float depth() const;

    DelayLine line_;
    double phase_ = 0.0;
    float semi_ = 64.0f;
    float fine_ = 64.0f;
    float pitch_mod_ = 0.0f;
    bool on_ = true;
    std::uint8_t delay_ = 2;
};

} // namespace rovivev::modules::fx::p_shift
