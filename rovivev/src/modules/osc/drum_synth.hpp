#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/noise_register.hpp"
#include "rovivev/module.hpp"

#include <limits>

namespace rovivev::modules::osc::drum_synth {

// A drum voice: master and slave resonators, a noise path through a swept
// two-stage state-variable filter, a pitch bend envelope and a click, all
// struck by a trigger with velocity.
class DrumSynth final : public module::Module {
public:
    // Starts with every knob at its spec default, coefficients ready.
    DrumSynth();

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t n) override { register_.seed(n); }

private:
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    struct Resonator {
        float b = 0.0f, c = 0.0f, lp = 0.0f;
    };
    struct Stage {
        float lp = 0.0f, bp = 0.0f;
    };

    void update_decays(float rate);
    float filter(Stage& s, float x, float f, float q) const;

    Stage stage1_, stage2_;
    float master_tune_ = 0.0f;
    float slave_ratio_ = 1.0f;
    float mst_dcy_ = 0.0f, slv_dcy_ = 0.0f;
    float mst_lvl_ = 0.0f, slv_lvl_ = 0.0f;
    float flt_coef_ = 0.0f;
    float flt_res_ = 1.0f;
    float flt_swp_ = 0.0f;
    float flt_dcy_ = 0.0f;
    float bend_amt_ = 0.0f;
    float bend_dcy_ = 0.0f;
    float click_amt_ = 0.0f;
    float noise_amt_ = 0.0f;
    float master_decay_ = 0.0f, slave_decay_ = 0.0f, filter_decay_ = 0.0f, bend_decay_ = 0.0f;
    float p1_ = 0.0f; // noise high-pass pole
    float p2_ = 0.0f; // click decay
    float click_hold_ = 0.0f;
    float cached_rate_ = unset;
    float prev_trig_ = 0.0f;
    float bend_env_ = 0.0f;
    float filter_env_ = 0.0f;
    Resonator master_, slave_;
    legacy::NoiseRegister register_;
    float prev_white_ = 0.0f;
    float noise_hp_ = 0.0f;
    float click_ = 0.0f;
    float click_start_ = 0.0f;
    float click_count_ = 0.0f;
    std::uint8_t flt_type_ = 1;
    bool on_ = true;
};

} // namespace rovivev::modules::osc::drum_synth
