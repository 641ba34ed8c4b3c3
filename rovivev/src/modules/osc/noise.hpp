/*
 * Declares a noise source without inputs, which holds a random register, one filter memory and the
 * coefficient last worked out, together with the colour and rate it belongs to.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/noise_register.hpp"
#include "rovivev/module.hpp"

#include <limits>

namespace rovivev::modules::osc::noise {

// White noise through a one-pole colour filter.
class Noise final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t n) override { register_.seed(n); }

    float coefficient() const { return g_; }

private:
    // NaN equals nothing, itself included, so no real colour or rate can match it.
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    float color_ = 0.0f;
    legacy::NoiseRegister register_;
    // The filter's last output after clipping, before the make-up gain; the next sample is built
    // on it.
    float y_ = 0.0f;
    float g_ = 0.0f;
    float cached_color_ = unset;
    float cached_rate_ = unset;
    bool on_ = true;
};

} // namespace rovivev::modules::osc::noise
