/*
 * Weights, pans and selects signals, with each output computed from the current inputs and the
 * stored knob values and no signal carried from tick to tick. The N-input mixer is one template
 * with three fixed sizes; set_param() writes the levels or the pan position that the next tick()
 * reads. The crossfade and the switch have no knobs and take their control from the third input.
 */
#pragma once

// Starter mixers and routers.

#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::custom::mix {

// Sums N inputs, each at its own level.
template <std::size_t N> class MixN : public module::Module {
public:
    std::size_t n_in() const override { return N; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        float sum = in[0] * levels_[0];
        for (std::size_t i = 1; i < N; ++i)
            sum += in[i] * levels_[i];
        out[0] = sum;
    }
    void set_param(std::size_t knob, float value) override {
        // A knob number of N or more is ignored, which keeps the write inside levels_.
        if (knob < N)
            levels_[knob] = value;
    }
    // n frames as n ticks: input j's frames at in[j x stride ...].
    void tick_block(const float* __restrict in, std::size_t stride, float* __restrict out,
                    std::size_t n) const {
        // Adds the inputs in the same order as tick(). With a stride of 64, frame 3 of input 1 is
        // in[67]; out must not overlap in, as __restrict promises.
        for (std::size_t f = 0; f < n; ++f) {
            float sum = in[f] * levels_[0];
            for (std::size_t i = 1; i < N; ++i)
                sum += in[i * stride + f] * levels_[i];
            out[f] = sum;
        }
    }

private:
    // Each level starts at 1, so a mixer with untouched knobs gives the plain sum.
    std::array<float, N> levels_ = filled();
    static constexpr std::array<float, N> filled() {
        std::array<float, N> a{};
        a.fill(1.0f);
        return a;
    }
};

class Mix2 final : public MixN<2> {};
class Mix4 final : public MixN<4> {};
class Mix8 final : public MixN<8> {};

// Equal-power panning.
class Pan final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            pan_ = value;
    }

private:
    float pan_ = 0.0f;
};

class XFade final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override;
};

class Switch2 final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        // Exactly 0.5 still selects in[0], and so does NaN, since the comparison is then false.
        out[0] = in[2] > 0.5f ? in[1] : in[0];
    }
};

} // namespace rovivev::modules::custom::mix
