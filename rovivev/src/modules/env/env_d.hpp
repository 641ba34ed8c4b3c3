/*
 * Keeps a decay's running level beside its per-sample factor and the knob and rate that factor was
 * made for, so that it can be reused until one of them changes.
 */
#pragma once

// "EnvD": jumps to full level on a rising "Trig" and decays.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>
#include <limits>

namespace rovivev::modules::env::env_d {

class EnvD final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;

private:
    double level_ = 0.0;
    double factor_ = 0.0;
    // NaN equals nothing, so the first tick always works out factor_, whatever the rate.
    float prepared_knob_ = std::numeric_limits<float>::quiet_NaN();
    float prepared_rate_ = std::numeric_limits<float>::quiet_NaN();
    float decay_ = 54.0f;
    float last_trig_ = 0.0f;
    std::uint8_t out_type_ = 0;
};

} // namespace rovivev::modules::env::env_d
