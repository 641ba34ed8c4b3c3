#pragma once

// Starter filters: a state-variable multimode filter and a four-stage ladder.

#include "modules/common/lanes.hpp"
#include "modules/custom/memo.hpp"
#include "modules/custom/phase.hpp"
#include "rovivev/module.hpp"
#include "rovivev/numeric.hpp"

#include <array>
#include <cmath>

namespace rovivev::modules::custom::filter {

inline float tan_of(float w) {
    return std::tan(w);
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
    // The block's frames for several voices at once, each lane as tick() would.
    // knobs(f) sets the knobs that cables drive at frame f; true when it may
    // have moved one.
    template <class Knobs>
    static void tick_lanes(const std::array<FltLadder*, lanes::width>& m, const lanes::Block& b,
                           const Context& ctx, Knobs&& knobs);

private:
    std::array<float, 4> s_{};
    float cutoff_ = 1000.0f;
    float res_ = 0.3f;
    Exp2Memo octaves_;
    Memo<tan_of> tan_; // of pi x cutoff / rate; the one-pole gain is t / (1 + t)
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
    float t = tan_(pi * fc * ctx.dt);
    float g = t / (1.0f + t);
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

template <class Knobs>
void FltLadder::tick_lanes(const std::array<FltLadder*, lanes::width>& m, const lanes::Block& b,
                           const Context& ctx, Knobs&& knobs) {
    using lanes::F;
    using lanes::splat;
    F s0, s1, s2, s3, cutoff, k;
    auto load_knobs = [&] {
        for (std::size_t l = 0; l < lanes::width; ++l) {
            cutoff[l] = m[l]->cutoff_;
            k[l] = 4.0f * numeric::clamp(m[l]->res_, 0.0f, 0.98f);
        }
    };
    for (std::size_t l = 0; l < lanes::width; ++l) {
        s0[l] = m[l]->s_[0];
        s1[l] = m[l]->s_[1];
        s2[l] = m[l]->s_[2];
        s3[l] = m[l]->s_[3];
    }
    load_knobs();
    MemoLanes<exp2_of> octaves(lanes::each_of(m, [](FltLadder* x) { return &x->octaves_; }),
                               b.count);
    MemoLanes<tan_of> tan(lanes::each_of(m, [](FltLadder* x) { return &x->tan_; }), b.count);
    const F top = splat(0.45f * ctx.rate);
    const F zero = splat(0.0f);
    for (std::size_t f = 0; f < b.frames; ++f) {
        if (knobs(f))
            load_knobs();
        const F x = b.input(0, f);
        const F mod = b.input(1, f);
        const F factor = octaves(mod);
        // limited_cutoff(), lane by lane.
        F fc = cutoff * factor;
        fc = lanes::select(fc >= 20.0f, fc, splat(20.0f));
        fc = lanes::select(fc > top, top, fc);
        const F w = pi * fc * ctx.dt;
        const F t = tan(w);
        const F g = t / (1.0f + t);
        const F th = b.each([&](std::size_t l) { return std::tanh(s3[l]); });
        const F c0 = (x - k * th - s0) * g;
        const F y0 = s0 + c0;
        const F c1 = (y0 - s1) * g;
        const F y1 = s1 + c1;
        const F c2 = (y1 - s2) * g;
        const F y2 = s2 + c2;
        const F c3 = (y2 - s3) * g;
        const F y3 = s3 + c3;
        s0 = y0 + c0;
        s1 = y1 + c1;
        s2 = y2 + c2;
        s3 = y3 + c3;
        const lanes::I bad = ~((s0 - s0) + (s1 - s1) + (s2 - s2) + (s3 - s3) == 0.0f);
        if (lanes::any(bad)) {
            s0 = lanes::select(bad, zero, s0);
            s1 = lanes::select(bad, zero, s1);
            s2 = lanes::select(bad, zero, s2);
            s3 = lanes::select(bad, zero, s3);
        }
        b.output(0, f, y3);
    }
    for (std::size_t l = 0; l < lanes::width; ++l)
        m[l]->s_ = {s0[l], s1[l], s2[l], s3[l]};
    octaves.store();
    tan.store();
}

} // namespace rovivev::modules::custom::filter
