#pragma once

// Legacy audio outputs: they add their inputs into channels of the output
// frame chosen by the destination.

#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::io::out2 {

// What the outputs share: while no knob moves, input i times gain() goes into
// channel first_channel() + i, so a graph may add a whole block of frames at once.
class AudioOutput : public module::Module {
public:
    std::size_t n_out() const override { return 0; }
    std::uint8_t role() const override { return module::output; }
    void set_param(std::size_t knob, float value) override;

    // The patch output level (for the main destinations) times the pad; 0 when off.
    float gain(const Context& ctx) const {
        const float level = main_output() ? ctx.level : 1.0f;
        return on_ ? level * pad_ : 0.0f;
    }
    virtual std::size_t first_channel() const = 0;

protected:
    virtual unsigned last_destination() const = 0;
    // Destinations that the patch output level scales.
    virtual bool main_output() const = 0;

    unsigned dest_ = 0;
    float pad_ = 1.0f;
    bool on_ = true;
};

template <std::size_t N> class AudioOut : public AudioOutput {
public:
    std::size_t n_in() const override { return N; }

    void tick(std::span<const float> in, std::span<float>, const Context& ctx) override {
        const float g = gain(ctx);
        for (std::size_t i = 0; i < N; ++i)
            kept_[i] = in[i] * g;
    }
    void write_channels(std::span<float, Context::channel_count> frame) override {
        std::size_t first = first_channel();
        for (std::size_t i = 0; i < N; ++i)
            frame[first + i] += kept_[i];
    }

private:
    std::array<float, N> kept_{};
};

// Destinations 0 to 5: channels 0/1, 2/3, 8/9, 10/11, 12/13, 14/15.
class Out2 final : public AudioOut<2> {
public:
    std::size_t first_channel() const override;

protected:
    unsigned last_destination() const override { return 5; }
    bool main_output() const override { return dest_ <= 1; }
};

// Destinations 0 to 2: channels 0 to 3, 8 to 11, 12 to 15.
class Out4 final : public AudioOut<4> {
public:
    std::size_t first_channel() const override;

protected:
    unsigned last_destination() const override { return 2; }
    bool main_output() const override { return dest_ == 0; }
};

} // namespace rovivev::modules::io::out2
