/*
 * Converts a rate knob to a frequency, and a modulation to a factor on that frequency or to a knob
 * displacement for display. base_frequency and rate_steps switch over the same ranges, and
 * rate_steps solves each range's law backwards, so a change to one law needs the matching change
 * in the other. Both limit the knob to 0..127 first. Nothing here keeps state between calls.
 */
#include "modules/lfo/rate.hpp"

#include "rovivev/numeric.hpp"

#include <cmath>
#include <cstddef>

namespace rovivev::modules::lfo {

// In ascending order, so a higher index is a faster rate.
const std::array<float, 32> clock_multipliers = {
    1.0f / 64, 1.0f / 48, 1.0f / 32, 1.0f / 24, 1.0f / 16,  1.0f / 12, 1.0f / 8,  1.0f / 6,
    1.0f / 4,  1.0f / 3,  1.0f / 2,  2.0f / 3,  1.0f,       4.0f / 3,  3.0f / 2,  2.0f,
    8.0f / 3,  3.0f,      4.0f,      16.0f / 3, 6.0f,       8.0f,      32.0f / 3, 12.0f,
    16.0f,     64.0f / 3, 24.0f,     32.0f,     128.0f / 3, 48.0f,     64.0f,     96.0f,
};

namespace {

float knob(float rate) {
    return numeric::clamp(rate, 0.0f, 127.0f);
}

// The clock-multiplier index of a "Rate" knob in the tempo range.
std::size_t multiplier_index(float r) {
    // Four neighbouring knob positions share a multiplier: 48 to 51 all give index 12, which is 1.
    return std::min<std::size_t>(numeric::sat_cast<std::size_t>(r) / 4, 31);
}

// A BPM as a tempo knob position (the inverse of knob_bpm).
float bpm_knob(float bpm) {
    // The limits 88 and 152 are knob_bpm at 32 and 96, so the breakpoints of both functions must
    // move together.
    if (bpm <= 88.0f)
        return (bpm - 24.0f) / 2.0f;
    if (bpm <= 152.0f)
        return bpm - 56.0f;
    return (bpm + 40.0f) / 2.0f;
}

} // namespace

float knob_bpm(float r) {
    if (r <= 32.0f)
        return 2.0f * r + 24.0f;
    if (r <= 96.0f)
        return r + 56.0f;
    return 2.0f * r - 40.0f;
}

float base_frequency(unsigned range, float rate, double tempo) {
    const float r = knob(rate);
    switch (range) {
    case 0:
        return (r + 1.0f) * 24000.0f * 0x1p-24f;
    case 1:
        return 0.6437301635742188f * std::exp2((r - 64.0f) / 12.0f);
    case 2:
        return 10.300840377807617f * std::exp2((r - 64.0f) / 12.0f);
    case 3:
        return knob_bpm(r) / 60.0f;
    default:
        // At 120 BPM, knob 48 picks multiplier 1 and gives 120 x 1 / 240 = 0.5 Hz, one cycle per
        // four beats.
        return static_cast<float>(tempo * clock_multipliers[multiplier_index(r)] / 240.0);
    }
}

float mod_curve(float rate_mod) {
    const float m = rate_mod / 127.0f;
    return 0.01f * m + 0.99f * m * m * m;
}

float mod_factor(float d) {
    return std::exp2(numeric::clamp(d, -64.0f, 64.0f) / 12.0f);
}

float rate_steps(unsigned range, float rate, float d) {
    const float r = knob(rate);
    const float steps = numeric::clamp(d, -64.0f, 64.0f);
    const float g = std::exp2(steps / 12.0f);
    switch (range) {
    case 1:
    case 2:
        // These ranges are already exponential with 12 steps per octave, so the modulation is the
        // displacement.
        return steps;
    case 0:
        // The frequency is proportional to r + 1, so the knob must reach (r + 1) x g - 1.
        return (1.0f + r) * g - 1.0f - r;
    case 3:
        // Knob 32 is 88 BPM; 12 steps double it to 176, which is knob 108, so the result is 76.
        return bpm_knob(knob_bpm(r) * g) - r;
    default: {
        const std::size_t base = multiplier_index(r);
        const double want = static_cast<double>(g) * clock_multipliers[base];
        std::size_t best = 0;
        double best_distance = INFINITY;
        for (std::size_t i = 0; i < clock_multipliers.size(); ++i) {
            // The logarithm compares ratios, so half and double the wanted multiplier are equally
            // far away; on a tie the lower index stays.
            const double distance = std::abs(std::log(clock_multipliers[i] / want));
            if (distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        return (static_cast<float>(best) - static_cast<float>(base)) * 4.0f;
    }
    }
}

void report_rate_moves(unsigned range, float rate, float rate_in, float rate_var, bool has_rate_var,
                       module::KnobReport report) {
    const float by_in = rate_steps(range, rate, 256.0f * rate_in);
    report(0, 0, by_in);
    // The displacement is not linear in the modulation, so the second input is reported as what it
    // adds to the first and the two sum to the combined move.
    if (has_rate_var)
        report(0, 1, rate_steps(range, rate, 256.0f * rate_in + 256.0f * rate_var) - by_in);
}

} // namespace rovivev::modules::lfo
