#pragma once

// "kel/VCO": sine, triangle, saw and square with pulse width, linear through-zero
// FM and hard sync, band-limited by analytic corrections of every jump and corner.
// The outputs lag the naive shapes by one sample.

#include "modules/kel/oscillator.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::vco {

// The discontinuities of the current sample, one list per output.
struct Events {
    EventList sine, tri, saw, square;

    void clear() { sine.count = tri.count = saw.count = square.count = 0; }
};

// Records the crossings of a stretch of the cycle: from phase h by b, starting at
// time c within the sample and lasting e (both in samples); returns the end phase
// wrapped into [0, 1).
float cross(Events& events, float h, float b, float c, float e, float inc, float w);

// The naive triangle at phase p.
inline float tri(float p) {
    return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

class Vco final : public module::Module {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 4; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    OscPitch pitch_;
    float width_ = 0.5f;
    float pwm_ = 0.0f;
    float phase_ = 0.0f;
    SyncInput sync_;
    float sine_ = 0.0f, tri_ = 0.0f, saw_ = 0.0f, square_ = 0.0f;
    Events events_;
};

} // namespace rovivev::modules::kel::vco
