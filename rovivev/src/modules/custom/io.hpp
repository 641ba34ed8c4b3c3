/*
 * The two sources read no inputs: one repeats its knob, the other takes its values from the
 * context. The stereo output works in two steps: tick() keeps the inputs and write_channels() adds
 * them to a frame, so tick() has to run first for a frame to carry the current sample.
 */
#pragma once

// Starter constant, keyboard, stereo output and semitone quantiser.

#include "rovivev/module.hpp"

namespace rovivev::modules::custom::io {

class Constant final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float>, std::span<float> out, const Context&) override {
        out[0] = value_;
    }
    // Its one knob, whatever the index.
    void set_param(std::size_t, float value) override { value_ = value; }

private:
    float value_ = 0.0f;
};

// The voice's note as octaves from A4, its gate and velocity.
class Keyboard final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float>, std::span<float> out, const Context& ctx) override;
};

class Out2 final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 0; }
    void tick(std::span<const float> in, std::span<float>, const Context&) override {
        left_ = in[0];
        right_ = in[1];
    }
    void write_channels(std::span<float, Context::channel_count> frame) override {
        // Added rather than assigned, so that what the frame already holds is kept and several
        // outputs sum.
        frame[0] += left_;
        frame[1] += right_;
    }
    std::uint8_t role() const override { return module::output; }

private:
    // The last tick's inputs, held until the next tick; writing twice in between adds them twice.
    float left_ = 0.0f;
    float right_ = 0.0f;
};

// Moves a pitch to the nearest semitone.
class NoteScaler final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override;
};

inline void Keyboard::tick(std::span<const float>, std::span<float> out, const Context& ctx) {
    // Note 69 gives 0, 81 gives 1 and 60 gives -0.75.
    out[0] = (ctx.note - 69.0f) / 12.0f;
    out[1] = ctx.gate;
    out[2] = ctx.velocity;
}

} // namespace rovivev::modules::custom::io
