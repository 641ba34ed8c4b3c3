#pragma once

// The layout FltLP and FltHP share: a cascade of 1 to 6 one-pole stages with
// a cutoff knob, its modulation depth, keyboard tracking and a Slope mode.

#include "modules/common/frames_by_tick.hpp"
#include "modules/filter/pitch.hpp"
#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::filter {

class Cascade : public module::Module {
public:
    explicit Cascade(float cutoff) : cutoff_(cutoff) {}

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void reset() override { stages_.fill(0.0f); }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    std::size_t order() const { return order_; }

protected:
    // The cutoff coefficient k times the modulation factor.
    float moved_k(std::span<const float> in, const Context& ctx);

    std::size_t order_ = 2;
    std::array<float, 6> stages_{};
    float cutoff_;
    float freq_mod_ = 0.0f;
    float kbt_ = 0.0f;
    CutoffCache cache_;
    bool on_ = true;
};

} // namespace rovivev::modules::filter

namespace rovivev::modules::filter::flt_lp {

// One-pole low-pass stages.
class FltLP final : public Cascade {
public:
    FltLP() : Cascade(1046.5022f) {}
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace rovivev::modules::filter::flt_lp

namespace rovivev::modules::filter::flt_hp {

// One-pole high-pass stages, unity gain at half the sample rate.
class FltHP final : public Cascade {
public:
    FltHP() : Cascade(440.0f) {}
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace rovivev::modules::filter::flt_hp
