/*
 * Declares a folder that keeps just its settings and no signal history, so samples can be worked
 * out independently of each other.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::shaper::wave_wrap {

// A triangle wave folder.
class WaveWrap final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    // Gives the gain shift caused by the second input, converted back to units of the gain knob.
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    float wrap_mod_ = 0.0f;
    float gain_ = 1.0f; // 1..64
    bool on_ = true;
};

} // namespace rovivev::modules::shaper::wave_wrap
