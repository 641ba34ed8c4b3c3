/*
 * Declares a module that owns one short delay line and keeps its sweep phase and last feedback
 * value between ticks. The read-only accessors expose the values derived from the knobs and the
 * current phase.
 */
#pragma once

// The legacy flanger: a short swept delay with feedback; the module seed
// chooses where the sweep starts.

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::flanger {

class Flanger final : public module::Module {
public:
    // Covers the longest sweep, about 511 samples at 96 kHz or 1023 at 192 kHz.
    static constexpr std::size_t line_size = 2048;
    static module::Box create(const Context& ctx);
    explicit Flanger(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t seed) override;

    float sweep_rate() const { return rate_hz_; }
    float sweep_range() const { return range_; }
    float feedback_amount() const { return fb_; }
    float phase() const { return phase_; }

private:
    DelayLine line_;
    // This and the next two values equal what set_param computes for a knob at 64.
    float rate_hz_ = 1.4648438f;
    float range_ = 219.92188f;
    float fb_ = 0.84103560f;
    float phase_ = 0.0f;
    float feedback_ = 0.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::flanger
