#pragma once

// Legacy constants and the offset adder. A level knob v gives 0.25 at 127,
// else v/512 unipolar or (v - 64)/256 bipolar.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::level {

float constant_value(float v, bool unipolar);

namespace constant {

// Knobs 0 "Level", 1 "Pol".
class Constant final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float>, std::span<float> out, const Context&) override {
        out[0] = value_;
    }
    KEL_TICKS_FRAMES;
    KEL_VOICES_BY_FRAMES(Constant);
    void set_param(std::size_t knob, float value) override;

private:
    float level_ = 64.0f;
    float value_ = 0.0f;
    bool unipolar_ = false;
};

} // namespace constant

namespace const_sw_t {

// "ConstSwT" and "ConstSwM": knobs 0 "Value", 1 "On", 2 "Pol"; 0 while off.
class ConstSw final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float value_ = 64.0f;
    bool on_ = false;
    bool unipolar_ = false;
};

} // namespace const_sw_t

namespace lev_add {

// Knobs 0 "Offset", 1 "Pol": out = in + the offset's value.
class LevAdd final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float offset_ = 64.0f;
    bool unipolar_ = true;
};

} // namespace lev_add

} // namespace rovivev::modules::level
