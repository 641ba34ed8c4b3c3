/*
 * Declares a swept band-pass whose tick() reads the knobs stored by set_param() and carries two
 * filter states from sample to sample.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::filter::wah_wah {

// A swept band-pass.
class WahWah final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    // Depth of in[1] on the sweep; at 0 that input has no effect.
    float sweep_mod_ = 0.0f;
    float sweep_ = 0.5f;
    // tick() clips both states as it stores them.
    float lp_ = 0.0f;
    float bp_ = 0.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::filter::wah_wah
