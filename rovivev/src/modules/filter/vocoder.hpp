#pragma once

// The legacy 16-band channel vocoder. The bank runs at a reduced rate near
// 24 kHz between steep low-passes at the full rate.

#include "modules/common/frames_by_tick.hpp"
#include "modules/filter/vocoder_design.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::filter::vocoder {

class Vocoder final : public module::Module {
public:
    static module::Box create(const Context& ctx);
    explicit Vocoder(float rate);

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

    // Designs every filter for a sample rate and clears all running state.
    void setup(float rate);

    std::uint32_t decimation() const { return decimation_; }
    const Chain& analysis(std::size_t band) const { return analysis_[band]; }
    const Section& modulator_section() const { return modulator_; }
    double modulator_gain() const { return modulator_gain_; }

private:
    struct Envelope {
        double release = 0.0;
        double attack = 0.0;
        double peak = 0.0;   // e1
        double smooth = 0.0; // e2
    };

    std::array<std::uint8_t, 16> routing_{}; // 0: silent, j: analysis band j
    Section modulator_;
    double modulator_gain_ = 1.0;
    Chain carrier_;
    Chain output_;
    double emphasis_gain_ = 0.0;
    double emphasis_coef_ = 0.0;
    double prev_modulator_ = 0.0;
    std::array<Chain, 16> analysis_{};
    std::array<Chain, 16> synthesis_{};
    std::array<Envelope, 16> env_{};
    double last_modulator_ = 0.0;
    double last_carrier_ = 0.0;
    double held_ = 0.0;
    float rate_ = 0.0f;
    std::uint32_t decimation_ = 1;
    std::uint32_t counter_ = 0;
    bool emphasis_ = false;
    bool monitor_ = false;
};

} // namespace rovivev::modules::filter::vocoder
