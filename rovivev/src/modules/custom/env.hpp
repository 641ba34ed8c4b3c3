#pragma once

// Starter envelopes: ADSR on a gate, AD on a trigger. A gate is high above 0.5.

#include "modules/common/lanes.hpp"
#include "rovivev/module.hpp"

#include <cmath>
#include <cstdint>

namespace rovivev::modules::custom::env {

enum Stage : std::uint8_t { idle, attack, decay, sustain, release };

class EnvADSR final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override {
        level_ = prev_gate_ = 0.0f;
        stage_ = idle;
    }
    // The block's frames for several voices at once, each lane as tick() would.
    // knobs(f) sets the knobs that cables drive at frame f; true when it may
    // have moved one.
    template <class Knobs>
    static void tick_lanes(const std::array<EnvADSR*, lanes::width>& m, const lanes::Block& b,
                           const Context& ctx, Knobs&& knobs);

private:
    float a_ = 0.01f;
    float d_ = 0.1f;
    float s_ = 0.7f;
    float r_ = 0.2f;
    float level_ = 0.0f;
    float prev_gate_ = 0.0f;
    std::uint8_t stage_ = idle;
};

class EnvAD final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override {
        level_ = prev_trig_ = 0.0f;
        stage_ = idle;
    }

private:
    float a_ = 0.01f;
    float d_ = 0.2f;
    float level_ = 0.0f;
    float prev_trig_ = 0.0f;
    std::uint8_t stage_ = idle;
};

// A time knob in seconds: at least 0.0001, and 0.0001 for a value that is not a number.
float env_time(float seconds);

namespace detail {

inline constexpr float floor_level = 0.0001f;

// One attack step: a linear rise that ends at exactly 1.
inline bool rise(float& level, float a, float rate) {
    level += 1.0f / (rate * a + 1.0f);
    if (level >= 1.0f) {
        level = 1.0f;
        return true;
    }
    return false;
}

// One step towards 0; true once the level has gone below the floor (it is then 0).
inline bool fall(float& level, float t, float rate) {
    level += (0.0f - level) / (rate * t + 1.0f);
    if (level < floor_level) {
        level = 0.0f;
        return true;
    }
    return false;
}

} // namespace detail

// Inline, so that the graph's step loop can run it without a call.
inline void EnvADSR::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float g = in[0];
    if (g > 0.5f && prev_gate_ <= 0.5f)
        stage_ = attack;
    else if (g <= 0.5f && prev_gate_ > 0.5f)
        stage_ = release;
    prev_gate_ = g;

    switch (stage_) {
    case attack:
        if (detail::rise(level_, a_, ctx.rate))
            stage_ = decay;
        break;
    case decay: {
        float before = level_;
        level_ += (s_ - level_) / (ctx.rate * d_ + 1.0f);
        // A long decay can stop moving in 32-bit arithmetic before it gets
        // near the sustain level; it has then arrived as far as it can.
        if (std::fabs(level_ - s_) < detail::floor_level || level_ == before)
            stage_ = sustain;
        break;
    }
    case sustain:
        level_ = s_;
        break;
    case release:
        if (detail::fall(level_, r_, ctx.rate))
            stage_ = idle;
        break;
    default:
        level_ = 0.0f;
        break;
    }
    out[0] = level_;
}

// Every stage's step is worked out on every lane, and each lane keeps the one
// of its own stage.
template <class Knobs>
void EnvADSR::tick_lanes(const std::array<EnvADSR*, lanes::width>& m, const lanes::Block& b,
                         const Context& ctx, Knobs&& knobs) {
    using lanes::F;
    using lanes::I;
    using lanes::select;
    using lanes::splat;
    F a, d, s, r, level, prev;
    I stage;
    auto load_knobs = [&] {
        for (std::size_t l = 0; l < lanes::width; ++l) {
            a[l] = m[l]->a_;
            d[l] = m[l]->d_;
            s[l] = m[l]->s_;
            r[l] = m[l]->r_;
        }
    };
    load_knobs();
    for (std::size_t l = 0; l < lanes::width; ++l) {
        level[l] = m[l]->level_;
        prev[l] = m[l]->prev_gate_;
        stage[l] = m[l]->stage_;
    }
    const float rate = ctx.rate;
    const F floor = splat(detail::floor_level);
    for (std::size_t f = 0; f < b.frames; ++f) {
        if (knobs(f))
            load_knobs();
        const F g = b.input(0, f);
        const I on = (g > 0.5f) & (prev <= 0.5f);
        const I off = (g <= 0.5f) & (prev > 0.5f);
        // Held notes: every lane sustains and no gate moved.
        if (!lanes::any(on | off) && lanes::all(stage == std::int32_t{sustain})) {
            prev = g;
            level = s;
            b.output(0, f, level);
            continue;
        }
        stage = select(on, splat(std::int32_t{attack}),
                       select(off, splat(std::int32_t{release}), stage));
        prev = g;
        // The stage's step: rise, approach the sustain level, or fall, each
        // one division as its scalar step makes it; idle and sustain lanes
        // take none of it.
        const I in_attack = stage == std::int32_t{attack};
        const I in_decay = stage == std::int32_t{decay};
        const I in_sustain = stage == std::int32_t{sustain};
        const I in_release = stage == std::int32_t{release};
        const F towards = select(in_attack, splat(1.0f), select(in_decay, s - level, 0.0f - level));
        const F time = select(in_attack, a, select(in_decay, d, r));
        const F moved = level + towards / (rate * time + 1.0f);
        // detail::rise()
        const I risen = moved >= 1.0f;
        const F rising = select(risen, splat(1.0f), moved);
        const I decayed = (lanes::abs(moved - s) < floor) | (moved == level);
        // detail::fall()
        const I fallen = moved < floor;
        const F falling = select(fallen, splat(0.0f), moved);
        level = select(in_attack, rising,
                       select(in_decay, moved,
                              select(in_sustain, s, select(in_release, falling, splat(0.0f)))));
        stage = select(in_attack & risen, splat(std::int32_t{decay}),
                       select(in_decay & decayed, splat(std::int32_t{sustain}),
                              select(in_release & fallen, splat(std::int32_t{idle}), stage)));
        b.output(0, f, level);
    }
    for (std::size_t l = 0; l < lanes::width; ++l) {
        m[l]->level_ = level[l];
        m[l]->prev_gate_ = prev[l];
        m[l]->stage_ = static_cast<std::uint8_t>(stage[l]);
    }
}

} // namespace rovivev::modules::custom::env
