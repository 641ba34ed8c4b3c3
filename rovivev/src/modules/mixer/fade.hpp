#pragma once

// Legacy faders between one input and two outputs, or two inputs and one output.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::mixer::fade {

// Knob 0 the position (64 is the silent centre), knob 1 the modulation amount.
class Fade : public module::Module {
public:
    void set_param(std::size_t knob, float value) override;

protected:
    // The signed fade, -1 .. 0.9999999, moved by the modulation.
    float fade(float mod) const;

    float position_ = 0.0f;
    float amount_ = 0.0f;
};

// Inputs In, Mod; outputs Out1 (positions below the centre), Out2 (above).
class Fade12 final : public Fade {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;
};

// Inputs In1 (positions below the centre), In2 (above), Mod.
class Fade21 final : public Fade {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;
};

} // namespace rovivev::modules::mixer::fade
