#pragma once

// Legacy multiplexers: a control signal picks an input or an output, or
// cross-fades between neighbouring inputs.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::switches::mux {

// The input or output that a Ctrl value picks: floor(Ctrl x 64), within 0..7.
unsigned pick(float ctrl);

class Mux81 final : public module::Module {
public:
    std::size_t n_in() const override { return 9; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

class Mux18 final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 8; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

// The window height and slope of an "XFade" value.
struct Window {
    float height;
    float slope;
};
Window window(float xfade);

class Mux81X final : public module::Module {
public:
    std::size_t n_in() const override { return 9; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            window_ = window(value);
    }

    // The weight of input k (0 to 7) at this Ctrl value.
    float weight(float ctrl, unsigned k) const;

private:
    Window window_ = window(0.0f);
};

} // namespace rovivev::modules::switches::mux
