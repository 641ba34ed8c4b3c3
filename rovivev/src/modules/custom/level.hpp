/*
 * Simple arithmetic on one sample per tick. No processor here keeps audio between ticks: an output
 * depends on the current inputs and, where there are knobs, on their last values. Results are not
 * limited, so large inputs or knobs pass on large outputs, and an index without a knob is ignored.
 */
#pragma once

// Starter level processors.

#include "rovivev/module.hpp"

namespace rovivev::modules::custom::level {

class LevMult final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        out[0] = in[0] * in[1];
    }
    // n frames as n ticks: input j's frames at in[j x stride ...].
    static void tick_block(const float* __restrict in, std::size_t stride, float* __restrict out,
                           std::size_t n) {
        // With a stride of 64, frame 3 multiplies in[3] by in[67]. __restrict promises that out
        // overlaps neither input; a caller that breaks this gets undefined behaviour.
        for (std::size_t f = 0; f < n; ++f)
            out[f] = in[f] * in[stride + f];
    }
};

class LevAmp final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        // Input 1 adds to the gain: with gain_ 1, an input of -1 gives silence and anything lower
        // flips the sign of the signal.
        out[0] = (gain_ + in[1]) * in[0];
    }
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            gain_ = value;
    }

private:
    float gain_ = 1.0f;
};

class LevAdd final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        out[0] = in[0] + in[1] + offset_;
    }
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            offset_ = value;
    }

private:
    float offset_ = 0.0f;
};

class Invert final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        out[0] = -in[0];
    }
};

class LevScaler final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        // The scale comes before the offset: 0.5 with scale 2 and offset 1 gives 2, not 3.
        out[0] = in[0] * scale_ + offset_;
    }
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            scale_ = value;
        else if (knob == 1)
            offset_ = value;
    }

private:
    // With these defaults the input passes unchanged until a knob is set.
    float scale_ = 1.0f;
    float offset_ = 0.0f;
};

} // namespace rovivev::modules::custom::level
