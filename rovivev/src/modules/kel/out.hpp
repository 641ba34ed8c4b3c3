/*
 * Keeps one stereo sample between tick, which computes it, and write_channels, which adds it to
 * the frame. The destination, level and patch state are set from outside between ticks.
 */
#pragma once

// "kel/Out": the patch's output; adds its stereo pair into the channel frame.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::out {

class Out final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 0; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override {
        r_patched_ = patched(connected, 1);
    }
    // Only reports the setting; neither tick nor write_channels limits the signal.
    bool limits_output() const override { return soft_limit_; }
    void write_channels(std::span<float, Context::channel_count> frame) override;
    std::uint8_t role() const override { return module::output; }

private:
    // The values double as knob choices and as indices into the channel table in write_channels,
    // so a new entry needs a place in both.
    enum Dest : std::uint32_t { main, fx, out2, out3, out4 };

    std::uint32_t dest_ = main;
    float level_ = 1.0f;
    float left_ = 0.0f; // frame units
    float right_ = 0.0f;
    bool soft_limit_ = true;
    bool r_patched_ = false;
};

} // namespace rovivev::modules::kel::out
