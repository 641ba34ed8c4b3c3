/*
 * Computes oscillator pitch from knobs, inputs and key, and band-limited wave samples from a
 * phase. Apart from the sine, a wave is its plain shape plus short residuals that smooth each jump
 * or corner over one phase step on either side. render holds that step at 1e-9 to 0.5, so the
 * residuals do not divide by zero and their two halves do not overlap.
 */
#include "modules/legacy/conventions.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::modules::osc {

float amount_curve(float v) {
    float x = v / 127.0f;
    return 0.01f * x + 0.99f * x * x * x;
}

namespace {

// Coarse as a multiple of the key-64 frequency (tune mode 3).
float partial_ratio(float coarse) {
    float c = numeric::clamp(numeric::round_half_away(coarse), 0.0f, 127.0f);
    if (c < 1.0f)
        return 0.0f;
    // Three steps make an octave up to 1/64 at 32; then 33 to 63 give 1/32 to 1/2, and 64 to 127
    // give 1 to 64.
    if (c <= 32.0f)
        return std::exp2((c - 32.0f) / 3.0f) / 64.0f;
    if (c < 64.0f)
        return 1.0f / (65.0f - c);
    return c - 63.0f;
}

} // namespace

PitchHz legacy_pitch_hz(const PitchKnobs& k, float pitch_in, float mod_in, float key) {
    float kb = k.kbt ? key : 0.0f;
    // An input of 1/256 is one semitone, so 0.25 reaches the limit of 64.
    float m = numeric::clamp((pitch_in + kb + amount_curve(k.pitch_mod) * mod_in) * 256.0f, -64.0f,
                             64.0f);
    float base = legacy::e4_hz;
    float s = m + k.coarse - 64.0f;
    if (k.tune_mode == 3) {
        base = partial_ratio(k.coarse) * legacy::e4_hz;
        s = m;
    }
    // Fine moves 1/1536 octave per unit, so 0 lies half a semitone below 64.
    float hz = base * std::exp2(s / 12.0f) * std::exp2((k.fine - 64.0f) / 1536.0f);
    return {hz, m};
}

float fm_semitones(float f0, float fm) {
    float f = f0 + fm;
    if (f0 > 0.0f && f > 0.0f)
        return 12.0f * std::log2(f / f0);
    return -128.0f;
}

// Rises from 0 to 1 before the edge and from -1 to 0 after it, so subtracting it takes a jump from
// 1 to -1 through 0.
double step_residual(double x, double t) {
    if (x < t) {
        double u = x / t;
        return 2.0 * u - u * u - 1.0;
    }
    if (x > 1.0 - t) {
        double v = (x - 1.0) / t;
        return v * v + 2.0 * v + 1.0;
    }
    return 0.0;
}

// A bump that peaks at 1/3 on the corner and falls to 0 at distance t.
double corner_residual(double x, double t) {
    if (x < t) {
        double u = x / t - 1.0;
        return -(u * u * u) / 3.0;
    }
    if (x > 1.0 - t) {
        double v = (x - 1.0) / t + 1.0;
        return v * v * v / 3.0;
    }
    return 0.0;
}

float render(Wave wave, float width, double phase, double step) {
    using legacy::frac;
    const double t = numeric::clamp(std::fabs(step), 1e-9, 0.5);
    const double w = width;
    double y = 0.0;
    switch (wave) {
    case Wave::Sine:
        y = std::cos(2.0 * std::numbers::pi * phase);
        break;
    case Wave::Triangle: {
        double r = frac(phase + 0.5);
        // With t = 0.1 the peak at phase 0 drops from 1 to about 0.867, and the trough at 0.5
        // rises as much.
        y = (std::fabs(4.0 * (phase - 0.5)) - 1.0) +
            4.0 * t * (corner_residual(r, t) - corner_residual(phase, t));
        break;
    }
    case Wave::Saw:
        y = (2.0 * phase - 1.0) - step_residual(phase, t);
        break;
    case Wave::Pulse: {
        double k = (1.0 + w) / 2.0;
        double low = phase < k ? -1.0 : 1.0;
        double q = frac(phase - k);
        // Adding w removes the mean, since low averages 1 - 2k = -w.
        y = low + w + step_residual(q, t) - step_residual(phase, t);
        break;
    }
    case Wave::SawPair: {
        double q = frac(phase + w);
        y = ((2.0 * phase - 1.0) - step_residual(phase, t) + (2.0 * q - 1.0) -
             step_residual(q, t)) /
            2.0;
        break;
    }
    }
    return static_cast<float>(y);
}

} // namespace rovivev::modules::osc
