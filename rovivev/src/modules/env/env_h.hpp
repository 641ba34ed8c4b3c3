#pragma once

// "EnvH": full level for the "Hold" time after a rising "Trig", then nothing.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::env::env_h {

class EnvH final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;

private:
    float hold_ = 64.0f;
    float remaining_ = 0.0f; // seconds
    float last_trig_ = 0.0f;
    std::uint8_t out_type_ = 0;
};

} // namespace rovivev::modules::env::env_h
