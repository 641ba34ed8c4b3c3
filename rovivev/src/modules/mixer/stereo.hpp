#pragma once

// The six-channel stereo mixer and the panner.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "modules/mixer/fader.hpp"
#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::mixer::stereo {

// The left and right weights of a 0..127 pan value (rounded, clamped).
struct PanPair {
    float left;
    float right;
};
PanPair pan_pair(float value);

// Knobs 0 to 5 the levels, 6 to 11 the pans, 12 "Master"; always the exponential law.
class MixStereo final : public module::Module {
public:
    MixStereo();

    std::size_t n_in() const override { return 6; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    std::array<PanPair, 6> pans_;
    std::array<float, 6> levels_;
    float master_ = common::level_law(100.0f, 0);
};

// Knobs 0 "PanMod", 1 "Pan", 2 "LogLin"; inputs In, Mod.
class Pan final : public Fader {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;
};

} // namespace rovivev::modules::mixer::stereo
