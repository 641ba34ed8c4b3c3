#pragma once

// Legacy audio outputs: they add their inputs into channels of the output
// frame chosen by the destination.

#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::io::out2 {

template <std::size_t N> class AudioOut : public module::Module {
public:
    std::size_t n_in() const override { return N; }
    std::size_t n_out() const override { return 0; }
    std::uint8_t role() const override { return module::output; }

    void tick(std::span<const float> in, std::span<float>, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void write_channels(std::span<float, Context::channel_count> frame) override {
        std::size_t first = first_channel();
        for (std::size_t i = 0; i < N; ++i)
            frame[first + i] += kept_[i];
    }

protected:
    virtual unsigned last_destination() const = 0;
    virtual std::size_t first_channel() const = 0;
    // Destinations that the patch output level scales.
    virtual bool main_output() const = 0;

    unsigned dest_ = 0;
    float pad_ = 1.0f;
    std::array<float, N> kept_{};
    bool on_ = true;
};

// Destinations 0 to 5: channels 0/1, 2/3, 8/9, 10/11, 12/13, 14/15.
class Out2 final : public AudioOut<2> {
protected:
    unsigned last_destination() const override { return 5; }
    std::size_t first_channel() const override;
    bool main_output() const override { return dest_ <= 1; }
};

// Destinations 0 to 2: channels 0 to 3, 8 to 11, 12 to 15.
class Out4 final : public AudioOut<4> {
protected:
    unsigned last_destination() const override { return 2; }
    std::size_t first_channel() const override;
    bool main_output() const override { return dest_ == 0; }
};

} // namespace rovivev::modules::io::out2
