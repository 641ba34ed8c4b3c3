#pragma once

// What the audio input modules share: a source, an on button and a pad.

#include "rovivev/module.hpp"

#include <cstddef>

namespace rovivev::modules::io {

// N outputs read from N consecutive channels of the frame, chosen by the source.
template <std::size_t N> class AudioIn : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return N; }
    std::uint8_t role() const override { return module::input; }

    void tick(std::span<const float>, std::span<float> out, const Context& ctx) override {
        std::size_t first = first_channel();
        for (std::size_t i = 0; i < N; ++i)
            out[i] = on_ ? ctx.channels[first + i] * pad_ : 0.0f;
    }

    void set_param(std::size_t knob, float value) override;

protected:
    virtual unsigned source_of(float value) const = 0;
    virtual std::size_t first_channel() const = 0;

    unsigned source_ = 0;
    float pad_ = 1.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::io
