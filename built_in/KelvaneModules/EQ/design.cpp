/*
 * Turns one equaliser band into a chain of up to four filter stages and works out the chain's gain
 * at a frequency. settings picks g and k for each stage and the weights m0, m1 and m2 that mix
 * input, band and low outputs into the wanted shape; response_db evaluates the same g, k and
 * weights, so a curve drawn from it follows the filter.
 */
#include "EQ/eq.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eq {

namespace {

// Needs the final g and k, so it has to run after the last change to either.
void finish(Stage& s) {
    s.a1 = 1.0f / (1.0f + s.g * (s.g + s.k));
    s.a2 = s.g * s.a1;
    s.a3 = s.g * s.a2;
}

// Butterworth section Qs of orders 2, 4 and 8, ascending.
constexpr float cut_qs[3][4] = {
    {0.7071068f}, {0.5411961f, 1.306563f}, {0.5097956f, 0.6013449f, 0.8999762f, 2.5629154f}};
// Stages per order. Only that many entries of a cut_qs row are filled; the rest are 0 and would
// make k infinite.
constexpr std::uint32_t cut_counts[3] = {1, 2, 4};

} // namespace

Stages settings(std::uint32_t shape, std::uint32_t slope, float freq, float gain, float q,
                float rate) {
    Stages out;
    // Unused stages get consistent coefficients too.
    for (Stage& s : out.stage)
        finish(s);
    if (shape == off || shape > band_pass)
        return out;
    // Keeps tan below its pole at half the sample rate; at 48 kHz the limit is 23520 Hz. A NaN
    // frequency fails the comparison and also ends up here.
    const float top = 0.49f * rate;
    const float fc = freq < top ? freq : top;
    const float g = std::tan(std::numbers::pi_v<float> * fc / rate);
    // The square root of the linear gain: 12 dB gives a of about 2 and a * a of about 4.
    const float a = std::pow(10.0f, gain / 40.0f);
    if (is_cut(shape)) {
        const std::uint32_t order = std::min<std::uint32_t>(slope, 2);
        out.count = cut_counts[order];
        for (std::uint32_t i = 0; i < out.count; ++i) {
            float stage_q = cut_qs[order][i];
            if (i + 1 == out.count)
                stage_q *= q / flat_q; // the knob sets the resonance at the corner
            Stage& s = out.stage[i];
            s.g = g;
            s.k = 1.0f / stage_q;
            if (shape == low_cut) {
                s.m0 = 1;
                s.m1 = -s.k;
                s.m2 = -1;
            } else {
                s.m0 = 0;
                s.m1 = 0;
                s.m2 = 1;
            }
            finish(s);
        }
        return out;
    }
    Stage& s = out.stage[0];
    out.count = 1;
    s.g = g;
    s.k = 1.0f / q;
    switch (shape) {
    case bell:
        // At the centre the gain is m0 + m1 / k = a * a, the full band gain.
        s.k = 1.0f / (q * a);
        s.m0 = 1;
        s.m1 = s.k * (a * a - 1);
        s.m2 = 0;
        break;
    case low_shelf:
        // The low end gets m0 + m2 = a * a and the high end m0 = 1; the high shelf swaps the two.
        s.g = g / std::sqrt(a);
        s.m0 = 1;
        s.m1 = s.k * (a - 1);
        s.m2 = a * a - 1;
        break;
    case high_shelf:
        s.g = g * std::sqrt(a);
        s.m0 = a * a;
        s.m1 = s.k * (1 - a) * a;
        s.m2 = 1 - a * a;
        break;
    case notch:
        s.m0 = 1;
        s.m1 = -s.k;
        s.m2 = 0;
        break;
    default: // band pass, unity at the centre
        s.m0 = 0;
        s.m1 = s.k;
        s.m2 = 0;
        break;
    }
    finish(s);
    return out;
}

float response_db(const Stages& stages, float freq, float rate) {
    if (stages.count == 0)
        return 0;
    const float t = std::tan(std::numbers::pi_v<float> * freq / rate);
    float product = 1;
    for (std::uint32_t i = 0; i < stages.count; ++i) {
        const Stage& s = stages.stage[i];
        // 1 at the stage's corner, as both sides went through the same tan.
        const float w = t / s.g;
        const float w2 = w * w;
        const float d = (s.k * w) * (s.k * w) + (1 - w2) * (1 - w2);
        const float re = s.m0 + (s.m1 * s.k * w2 + s.m2 * (1 - w2)) / d;
        const float im = (s.m1 * w * (1 - w2) - s.m2 * s.k * w) / d;
        product *= std::sqrt(re * re + im * im);
    }
    // The floor stops log10 at -180 dB, for example at the centre of a notch, where the product
    // can be 0.
    return 20.0f * std::log10(std::max(product, 1e-9f));
}

} // namespace eq
