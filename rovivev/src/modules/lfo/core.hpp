#pragma once

// The part every legacy LFO shares: the phase, the 24-bit random generator,
// the choice of the starting phase and the eight basic waves.

#include "modules/common/lcg24.hpp"
#include "rovivev/context.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>
#include <cstdint>

namespace rovivev::modules::lfo {

// Waves 0..3 at a phase 0 <= p < 1: sine (-1 at 0), triangle, falling saw
// (0 at 0, jumping from -1 to 1 half-way), square (-1 in the first half).
float basic_wave(unsigned wave, double p);

// The output-type stage: 0 0..0.25, 1 inverted, 2 -0.25..0, 3 inverted,
// 4 -0.25..0.25 (and any type above 5), 5 inverted.
float out_stage(unsigned out_type, float v);

struct Core {
    static constexpr common::Lcg24 lcg{1772721};

    double phase = 0.0;
    std::uint32_t random_state = 0; // 24 bits used
    float random_value = 0.0f;      // -1 .. 1
    float smooth_y = 0.0f;
    float smooth_v = 0.0f;
    bool start_pending = true;

    void seed(std::uint32_t s) { random_state = s & common::Lcg24::mask; }

    // The next random number, -1 (included) .. 1.
    float draw();

    // Decides the starting phase (and for the random waves 4..7 the starting
    // value): mode 0 at random, mode 1 from the graph's sample count.
    void begin(float f, unsigned wave, bool locked, const Context& ctx);

    // Runs begin once, on the first sample after a reset.
    void begin_pending(float f, unsigned wave, bool locked, const Context& ctx) {
        if (start_pending) {
            begin(f, wave, locked, ctx);
            start_pending = false;
        }
    }

    // One sample of wave 0..7 at frequency f.
    float tick(float f, unsigned wave, bool locked, const Context& ctx);
    // The phase moved on by one sample; returns it before wrapping.
    double move(float f, unsigned wave, bool locked, const Context& ctx) {
        begin_pending(f, wave, locked, ctx);
        const double q =
            phase +
            numeric::clamp(static_cast<double>(f) / static_cast<double>(ctx.rate), 0.0, 0.5);
        phase = q - std::floor(q);
        return q;
    }

private:
    void blend_draw() { random_value = (draw() - random_value) * 0.5f + random_value; }
    float target(unsigned wave) const;
};

} // namespace rovivev::modules::lfo
