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
// 4 -0.25..0.25 (and any type above 5), 5 inverted: (v b + a) / 4.
struct OutRow {
    float a, b;
};
OutRow out_row(unsigned out_type);
inline float out_stage(unsigned out_type, float v) {
    const OutRow r = out_row(out_type);
    return (v * r.b + r.a) * 0.25f;
}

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
        const double q = phase + step_of(f, ctx.rate);
        phase = wrap(q);
        return q;
    }

    // The phase step of one sample at frequency f, 0 .. 0.5 (NaN gives 0).
    static double step_of(float f, float rate) {
        return numeric::clamp(static_cast<double>(f) / static_cast<double>(rate), 0.0, 0.5);
    }
    // q - floor(q). A phase and its step keep q below 2: there it is a
    // comparison, off the chain of samples (floor's arithmetic is not).
    static double wrap(double q) {
        if (q > 0.0 && q < 1.0)
            return q;
        if (q >= 1.0 && q < 2.0)
            return q - 1.0;
        return q - std::floor(q);
    }

private:
    void blend_draw() { random_value = (draw() - random_value) * 0.5f + random_value; }
    float target(unsigned wave) const;
};

} // namespace rovivev::modules::lfo
