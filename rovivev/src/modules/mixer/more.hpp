#pragma once

// Legacy mixers with inverters, four- and eight-input sums and the crossfader.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "modules/mixer/fader.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::mixer::more {

// Knobs: 0 "Inv1", 1 "Level1", 2 "Inv2", 3 "Level2", 4 "ExpLin".
class Mix21B final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float level1_ = 100.0f, level2_ = 100.0f;
    float gain1_ = common::level_law(100.0f, 0), gain2_ = common::level_law(100.0f, 0);
    std::uint8_t law_ = 0;
    bool invert1_ = false, invert2_ = false;
};

// The plain sum of four inputs.
class Mix41A final : public module::Module {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    KEL_VOICES_BY_FRAMES(Mix41A);
};

// Four levels and a chain. With channel buttons ("Mix41C") it also has on
// buttons (knobs 4 to 7), a pad (8) and the law at 9; without, the law is knob 4.
class Mix41B final : public module::Module {
public:
    explicit Mix41B(bool channel_buttons) : buttons_(channel_buttons) {}

    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

    bool channel_buttons() const { return buttons_; }

private:
    std::array<bool, 4> on_ = {true, true, true, true};
    std::array<float, 4> level_ = {100.0f, 100.0f, 100.0f, 100.0f};
    float pad_ = 1.0f;
    std::array<float, 4> gain_ = {common::level_law(100.0f, 0), common::level_law(100.0f, 0),
                                  common::level_law(100.0f, 0), common::level_law(100.0f, 0)};
    bool buttons_;
    std::uint8_t law_ = 0;
};

// The sum of eight inputs with a pad of 0, -6 or -12 dB.
class Mix81A final : public module::Module {
public:
    std::size_t n_in() const override { return 8; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float pad_ = 1.0f;
};

// Inputs in1, in2, mod.
class XFade final : public mixer::Fader {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;
};

} // namespace rovivev::modules::mixer::more
