/*
 * Pairs one filter section with its knob values and a cutoff cache. With no pitch inputs, a held
 * knob leaves the costly sine in the cache untouched.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/filter/pitch.hpp"
#include "modules/filter/section.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::filter::flt_static {

// An unmodulated state-variable filter: low-, band- or high-pass.
class FltStatic final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    flt_nord::Section section_;
    // In Hz, as the cache takes it; set_param stores it unscaled.
    float cutoff_ = 1046.5022f;
    float res_ = 0.0f; // 0..127
    CutoffCache cache_;
    std::uint8_t type_ = 0;
    bool on_ = true;
    bool gc_ = false;
};

} // namespace rovivev::modules::filter::flt_static
