/*
 * Generates low-frequency waves from a running phase and holds sampled values between triggers.
 * The LFO's tick() scales its rate by a power of two of the input, advances the phase, then reads
 * the chosen shape at the new phase. tick_lanes() does the same for a group of voices over a whole
 * block, on local copies that it writes back at the end. When it returns false the voices still
 * have to be run another way.
 */
#pragma once

// Starter LFO and sample-and-hold.

#include "modules/custom/memo.hpp"
#include "modules/custom/phase.hpp"
#include "modules/custom/quick_math.hpp"
#include "rovivev/module.hpp"

#include <cmath>
#include <cstdint>

namespace rovivev::modules::custom::modulation {

class LfoA final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    // Keeps the held value and the generator.
    void reset() override { phase_ = 0.0f; }
    // The block's frames for several voices at once, each lane as tick() would;
    // false, with nothing done, when the voices' shapes differ or they hold
    // random values.
    static bool tick_lanes(const std::array<LfoA*, lanes::width>& m, const lanes::Block& b,
                           const Context& ctx);

private:
    float rate_ = 1.0f; // hertz
    std::int32_t shape_ = 0;
    float phase_ = 0.0f;
    float held_ = 0.0f;
    std::uint32_t random_ = 0x9e3779b9u;
    Exp2Memo speed_;
};

class SampleHold final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void reset() override { held_ = prev_trig_ = 0.0f; }

private:
    float held_ = 0.0f;
    float prev_trig_ = 0.0f;
};

// Inline, so that the graph's step loop can run it without a call.
inline void LfoA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Taken before advance() moves the phase: the random shape needs a first value at phase 0,
    // where no wrap has happened yet.
    bool from_start = phase_ == 0.0f;
    // An input of 1 doubles the speed and -1 halves it: rate_ 2 with input 1 runs at 4 hertz.
    bool wrapped = advance(phase_, speed_(in[0]) * rate_ * ctx.dt);
    float p = phase_;
    switch (shape_) {
    case 0:
        out[0] = quick::sin(two_pi * p);
        break;
    case 1:
        // A triangle that starts at its peak: p = 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
        out[0] = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        break;
    case 2:
        out[0] = 2.0f * p - 1.0f;
        break;
    case 3:
        out[0] = p < 0.5f ? 1.0f : -1.0f;
        break;
    default:
        if (wrapped || from_start)
            held_ = xorshift_bipolar(random_);
        out[0] = held_;
        break;
    }
}

inline bool LfoA::tick_lanes(const std::array<LfoA*, lanes::width>& m, const lanes::Block& b,
                             const Context& ctx) {
    using lanes::F;
    const std::int32_t shape = m[0]->shape_;
    // Other shapes need each voice's own held_ and random_, which the lanes do not carry.
    if (shape < 0 || shape > 3)
        return false;
    F rate, phase;
    for (std::size_t l = 0; l < lanes::width; ++l) {
        // Only locals have been written so far, so leaving here changes no voice.
        if (m[l]->shape_ != shape)
            return false;
        rate[l] = m[l]->rate_;
        phase[l] = m[l]->phase_;
    }
    MemoLanes<exp2_of> speed(lanes::each_of(m, [](LfoA* x) { return &x->speed_; }), b.count);
    for (std::size_t f = 0; f < b.frames; ++f) {
        const F x = b.input(0, f);
        const F factor = speed(x);
        advance(phase, factor * rate * ctx.dt);
        const F p = phase;
        F y;
        switch (shape) {
        case 0:
            y = quick::sin(two_pi * p);
            break;
        case 1:
            y = 4.0f * lanes::abs(p - 0.5f) - 1.0f;
            break;
        case 2:
            y = 2.0f * p - 1.0f;
            break;
        default:
            y = lanes::select(p < 0.5f, lanes::splat(1.0f), lanes::splat(-1.0f));
            break;
        }
        b.output(0, f, y);
    }
    // Runs over the full width and not b.count, so each entry of m must point to a voice, spare
    // lanes included.
    for (std::size_t l = 0; l < lanes::width; ++l)
        m[l]->phase_ = phase[l];
    // Without this the memos would stay correct but old, and the next call might have to work out
    // the power again.
    speed.store();
    return true;
}

} // namespace rovivev::modules::custom::modulation
