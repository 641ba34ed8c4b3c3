#pragma once

// Legacy gain stages: the level amplifier, the multiplier, the modulation
// amount and the level modulator.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::level {

namespace lev_amp {

// The gain of a "Gain" knob: 0 mutes, 24 gives 0.25, 64 unity, 96 two, 127 four.
float level_amp_gain(float c);

// Knob 0 "Gain"; knob 1 "Type" does nothing.
class LevAmp final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    KEL_VOICES_BY_FRAMES(LevAmp);
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            gain_ = level_amp_gain(value);
    }

private:
    float gain_ = 1.0f;
};

} // namespace lev_amp

namespace lev_mult {

// out = 4 x in x mod: a "mod" of 0.25 is unity gain.
class LevMult final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    KEL_VOICES_BY_FRAMES(LevMult);
};

} // namespace lev_mult

namespace mod_amt {

// Knobs 0 "Amount", 1 "On", 2 "ExpLin", 3 "Mode" (inverted).
class ModAmt final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    KEL_VOICES_BY_FRAMES(ModAmt);
    void set_param(std::size_t knob, float value) override;

private:
    float amount_ = 100.0f;
    float factor_ = common::level_law(100.0f, 0);
    bool on_ = true;
    bool linear_ = false;
    bool inverted_ = false;
};

} // namespace mod_amt

namespace lev_mod {

// Knobs 0 "DepthMod", 1 "Depth": from the plain input (0) through an equal
// mix to the ring-modulated product (127).
class LevMod final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    float depth_ = 0.0f;
    float depth_mod_ = 0.0f;
};

} // namespace lev_mod

} // namespace rovivev::modules::level
