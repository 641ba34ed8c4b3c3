/*
 * Declares a module that owns its delay line and sweeps all its taps from a single phase, so the
 * two outputs cannot drift apart.
 */
#pragma once

// The legacy stereo chorus: one delay memory, four swept taps, two outputs.

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::st_chorus {

class StChorus final : public module::Module {
public:
    // The longest tap, 505 samples at 96 kHz, becomes 1010 at 192 kHz and still fits.
    static constexpr std::size_t line_size = 2048;
    static module::Box create(const Context& ctx);
    explicit StChorus(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    // Clears the audio only; the sweep goes on from its current phase.
    void reset() override { line_.clear(); }

    double phase() const { return phase_; }

private:
    DelayLine line_;
    double phase_ = 0.5;
    float detune_ = 20.0f;
    float amount_ = 1.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::st_chorus
