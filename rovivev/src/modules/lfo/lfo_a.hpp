#pragma once

// "LfoA": six waves, keyboard tracking and a rate modulation input.

#include "modules/common/frames_by_tick.hpp"
#include "modules/lfo/core.hpp"
#include "rovivev/module.hpp"

#include <cstdint>
#include <limits>

namespace rovivev::modules::lfo::lfo_a {

class LfoA final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    bool ticks_voices() const override { return true; }
    bool tick_voices(std::span<Module* const> voices,
                     std::span<const module::VoiceRun> runs) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { core_.seed(s); }
    void reset() override { core_.start_pending = true; }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    // The phase step of a modulation of d knob steps, recomputed only when d,
    // a knob, the tempo or the rate moves (a NaN d never matches).
    double step(float d, const Context& ctx);

    Core core_;
    float rate_ = 64.0f;
    float keyboard_ = 0.0f;
    float rate_mod_ = 0.0f;
    std::uint8_t wave_ = 0;
    std::uint8_t out_type_ = 4;
    std::uint8_t range_ = 1;
    bool locked_ = false;
    bool on_ = true;
    float step_d_ = std::numeric_limits<float>::quiet_NaN();
    double step_tempo_ = 0.0;
    float step_rate_ = 0.0f;
    double step_ = 0.0;
};

} // namespace rovivev::modules::lfo::lfo_a
