#pragma once

// Legacy switches worked by a control signal: on a value, or inside a window.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::switches {

// The matching value of a 0..63 "Value" knob: Value/256, 0.25 at 63.
float matching_value(float knob);

// Inputs in, Ctrl: "On" carries the input while Ctrl matches, "Off" otherwise.
class ValSw1 final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            value_ = matching_value(value);
    }

private:
    float value_ = 0.0f;
};

// Inputs Off, On, Ctrl: "On" while Ctrl matches, "Off" otherwise.
class ValSw2 final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            value_ = matching_value(value);
    }

private:
    float value_ = 0.0f;
};

// Passes "In" and raises "Gate" while Ctrl lies within From .. To.
class WindSw final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float lower_ = 0.078125f;
    float upper_ = 0.15625f;
};

} // namespace rovivev::modules::switches
