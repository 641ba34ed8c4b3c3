/*
 * Combines one filter section, the shared knob set and a cutoff cache into a module whose three
 * outputs are taken from the same section state.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/filter/pitch.hpp"
#include "modules/filter/section.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::filter::flt_multi {

// A state-variable filter with low-, band- and high-pass outputs.
class FltMulti final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    // Knobs and cache survive a reset: they depend on settings and the sample rate, not on past
    // input.
    void reset() override { section_ = {}; }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    flt_nord::Section section_;
    flt_nord::SvfKnobs knobs_;
    CutoffCache cache_;
};

} // namespace rovivev::modules::filter::flt_multi
