#pragma once

// Starter filters: a state-variable multimode filter and a four-stage ladder.

#include "modules/custom/memo.hpp"
#include "modules/custom/phase.hpp"
#include "rovivev/module.hpp"
#include "rovivev/numeric.hpp"

#include <array>
#include <cmath>

namespace rovivev::modules::custom::filter {

// The one-pole gain of the ladder at w = pi x cutoff / rate.
inline float ladder_gain(float w) {
    float t = std::tan(w);
    return t / (1.0f + t);
}
// The state-variable filter's gain at the same w.
float svf_gain(float w);

class FltMulti final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override { low_ = band_ = 0.0f; }

private:
    float cutoff_ = 1000.0f;
    float res_ = 0.3f;
    float low_ = 0.0f;
    float band_ = 0.0f;
    Exp2Memo octaves_;
    Memo<svf_gain> gain_;
};

class FltLadder final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override { s_ = {}; }

private:
    std::array<float, 4> s_{};
    float cutoff_ = 1000.0f;
    float res_ = 0.3f;
    Exp2Memo octaves_;
    Memo<ladder_gain> gain_;
};

// The cutoff moved by octaves of modulation, kept within 20 Hz .. 0.45 x rate.
float cutoff_hz(float cutoff, float octaves, float rate);
// The same with the modulation given as its factor, 2 to the octaves.
inline float limited_cutoff(float cutoff, float factor, float rate) {
    // As fmax and fmin, NaN giving way to the other side, without a call.
    float fc = cutoff * factor;
    fc = fc >= 20.0f ? fc : 20.0f;
    const float top = 0.45f * rate;
    return fc > top ? top : fc;
}

inline void FltLadder::set_param(std::size_t knob, float value) {
    if (knob == 0)
        cutoff_ = value;
    else if (knob == 1)
        res_ = numeric::clamp(value, 0.0f, 1.0f);
}

// Inline, so that the graph's step loop can run it without a call.
inline void FltLadder::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float fc = limited_cutoff(cutoff_, octaves_(in[1]), ctx.rate);
    float g = gain_(pi * fc * ctx.dt);
    float k = 4.0f * numeric::clamp(res_, 0.0f, 0.98f);
    // The library's tanh and tan (in the gain) on purpose: a resonant ladder
    // swept fast carries a difference in the last bit far into its output.
    float c0 = (in[0] - k * std::tanh(s_[3]) - s_[0]) * g;
    float y0 = s_[0] + c0;
    float c1 = (y0 - s_[1]) * g;
    float y1 = s_[1] + c1;
    float c2 = (y1 - s_[2]) * g;
    float y2 = s_[2] + c2;
    float c3 = (y2 - s_[3]) * g;
    float y3 = s_[3] + c3;
    s_ = {y0 + c0, y1 + c1, y2 + c2, y3 + c3};
    // An infinite or NaN input would otherwise stay in the stages for good.
    // x - x is 0 for every finite x and NaN otherwise: one test for all four.
    if (!((s_[0] - s_[0]) + (s_[1] - s_[1]) + (s_[2] - s_[2]) + (s_[3] - s_[3]) == 0.0f))
        s_ = {};
    out[0] = y3;
}

} // namespace rovivev::modules::custom::filter
