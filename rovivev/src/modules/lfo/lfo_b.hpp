/*
 * Declares a module that keeps its running phase in core_ and reads the wave at a shifted copy of
 * it; reset has to renew both the pending start and the remembered reset level.
 */
#pragma once

// "LfoB": four waves with a phase offset, a reset input and a sync output.

#include "modules/common/frames_by_tick.hpp"
#include "modules/lfo/core.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::lfo::lfo_b {

class LfoB final : public module::Module {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { core_.seed(s); }
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    Core core_;
    float rate_ = 64.0f;
    float rate_mod_ = 0.0f;
    float keyboard_ = 0.0f;
    // In 128ths of a cycle: 64 shifts the wave by half.
    float phase_knob_ = 0.0f;
    float phase_mod_ = 0.0f;
    float last_reset_ = 0.0f;
    // Kept within 0..4; at 4 keyboard_ is ignored.
    std::uint8_t range_ = 1;
    // May be stored above 3; tick reads it as 3.
    std::uint8_t wave_ = 0;
    std::uint8_t out_type_ = 4;
    bool locked_ = false;
    bool on_ = true;
};

} // namespace rovivev::modules::lfo::lfo_b
