#pragma once

// Starter oscillators: a band-limited saw/pulse with triangle and sine, a
// sine, and white noise.

#include "modules/common/lanes.hpp"
#include "modules/custom/memo.hpp"
#include "modules/custom/phase.hpp"
#include "rovivev/module.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

#include <cstdint>

namespace rovivev::modules::custom::osc {

class OscA final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override { phase_ = 0.0f; }
    // The block's frames for several voices at once, each lane as tick() would;
    // false, with nothing done, when the voices' shapes differ.
    static bool tick_lanes(const std::array<OscA*, lanes::width>& m, const lanes::Block& b,
                           const Context& ctx);

private:
    std::int32_t shape_ = 0;
    // The tune (semitones) and fine (cents) knobs as octaves, divided once per change.
    float tune_octaves_ = 0.0f;
    float fine_octaves_ = 0.0f;
    float width_ = 0.5f;
    float phase_ = 0.0f;
    Exp2Memo pitch_;
};

class OscSine final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            tune_ = value;
    }
    void reset() override { phase_ = 0.0f; }

private:
    float tune_ = 0.0f;
    float phase_ = 0.0f;
    Exp2Memo pitch_;
};

class Noise final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void reset() override { state_ = start; }

private:
    static constexpr std::uint32_t start = 0x12345678u;
    std::uint32_t state_ = start;
};

// The polynomial band-limited step at phase t for a phase increment d.
inline float blep(float t, float d) {
    if (t < d) {
        float u = t / d;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - d) {
        float u = (t - 1.0f) / d;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

// blep() lane by lane, with the one division the lane's side needs.
inline lanes::F blep(lanes::F t, lanes::F d) {
    const lanes::I low = t < d;
    const lanes::I high = t > 1.0f - d;
    // Most frames no lane is near a step.
    if (!lanes::any(low | high))
        return lanes::splat(0.0f);
    const lanes::F u = lanes::select(low, t, t - 1.0f) / d;
    const lanes::F rise = 2.0f * u - u * u - 1.0f;
    const lanes::F fall = u * u + 2.0f * u + 1.0f;
    return lanes::select(low, rise, lanes::select(high, fall, lanes::splat(0.0f)));
}

// The phase increment of a frequency, limited to half the sample rate.
inline float increment(float f, const Context& ctx) {
    return std::min(f, ctx.rate / 2.0f) * ctx.dt;
}

// Inline, so that the graph's step loop can run it without a call.
inline void OscA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float f = 440.0f * pitch_(in[0] + in[1] + tune_octaves_ + fine_octaves_);
    float d = increment(f, ctx);
    advance(phase_, d);
    float p = phase_;
    switch (shape_) {
    case 0:
        out[0] = 2.0f * p - 1.0f - blep(p, d);
        break;
    case 1: {
        float w = numeric::clamp(width_, 0.02f, 0.98f);
        float v = p < w ? 1.0f : -1.0f;
        // Between 0 and 2, so taking away 1 is the exact remainder.
        float q = p + 1.0f - w;
        q = q >= 1.0f ? q - 1.0f : q;
        out[0] = v + blep(p, d) - blep(q, d);
        break;
    }
    case 2:
        out[0] = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        break;
    default:
        out[0] = std::sin(two_pi * p);
        break;
    }
}

inline bool OscA::tick_lanes(const std::array<OscA*, lanes::width>& m, const lanes::Block& b,
                             const Context& ctx) {
    using lanes::F;
    const std::int32_t shape = m[0]->shape_;
    F tune, fine, width, phase;
    for (std::size_t l = 0; l < lanes::width; ++l) {
        if (m[l]->shape_ != shape)
            return false;
        tune[l] = m[l]->tune_octaves_;
        fine[l] = m[l]->fine_octaves_;
        width[l] = numeric::clamp(m[l]->width_, 0.02f, 0.98f);
        phase[l] = m[l]->phase_;
    }
    MemoLanes<exp2_of> pitch(lanes::each_of(m, [](OscA* x) { return &x->pitch_; }), b.count);
    const F half = lanes::splat(ctx.rate / 2.0f);
    for (std::size_t f = 0; f < b.frames; ++f) {
        const F x = b.input(0, f) + b.input(1, f) + tune + fine;
        const F hz = 440.0f * pitch(x);
        // increment(): std::min keeps hz unless half is below it.
        const F d = lanes::select(half < hz, half, hz) * ctx.dt;
        advance(phase, d);
        const F p = phase;
        F y;
        switch (shape) {
        case 0:
            y = 2.0f * p - 1.0f - blep(p, d);
            break;
        case 1: {
            const F v = lanes::select(p < width, lanes::splat(1.0f), lanes::splat(-1.0f));
            F q = p + 1.0f - width;
            q = lanes::select(q >= 1.0f, q - 1.0f, q);
            y = v + blep(p, d) - blep(q, d);
            break;
        }
        case 2:
            y = 4.0f * lanes::abs(p - 0.5f) - 1.0f;
            break;
        default:
            y = b.each([&](std::size_t l) { return std::sin(two_pi * p[l]); });
            break;
        }
        b.output(0, f, y);
    }
    for (std::size_t l = 0; l < lanes::width; ++l)
        m[l]->phase_ = phase[l];
    pitch.store();
    return true;
}

} // namespace rovivev::modules::custom::osc
