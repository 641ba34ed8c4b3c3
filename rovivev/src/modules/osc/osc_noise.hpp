/*
 * Declares a noise source with three inputs, whose random register, excitation filter and
 * band-pass sections all hold state between ticks. One pitch and one width setting serve all three
 * sections, which differ just in their stored signal.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "modules/legacy/noise_register.hpp"
#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::osc::osc_noise {

// Noise shaped into a pitched band by three resonant band-pass sections.
class OscNoise final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    // Restarts the random register alone; the filters keep their state, so sound already ringing
    // continues across a new seed.
    void seed(std::uint32_t n) override { register_.seed(n); }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    struct Section {
        // prev is the section's last input, which tick adds to the current one.
        float lp = 0.0f, bp = 0.0f, prev = 0.0f;
    };

    PitchKnobs pitch_;
    PitchMemo pitch_hz_;
    float width_ = 0.0f;
    float width_mod_ = 0.0f;
    legacy::NoiseRegister register_;
    float excite_ = 0.0f;
    std::array<Section, 3> sections_{};
    bool on_ = true;
};

} // namespace rovivev::modules::osc::osc_noise
