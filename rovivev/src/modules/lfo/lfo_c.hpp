/*
 * Declares a module whose signal state sits in core_: seed sets the generator and reset makes the
 * next tick choose a new starting phase, so a seed meant for a random start has to come before
 * that tick.
 */
#pragma once

// "LfoC": eight waves chosen by a mode, one rate input.

#include "modules/common/frames_by_tick.hpp"
#include "modules/lfo/core.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::lfo::lfo_c {

class LfoC final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void seed(std::uint32_t s) override { core_.seed(s); }
    void reset() override { core_.start_pending = true; }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    Core core_;
    float rate_ = 64.0f;
    std::uint8_t out_type_ = 4;
    // set_param keeps it within 0..3.
    std::uint8_t range_ = 1;
    // Set by mode 0 and not by a knob.
    std::uint8_t wave_ = 0;
    bool locked_ = false;
    bool on_ = true;
};

} // namespace rovivev::modules::lfo::lfo_c
