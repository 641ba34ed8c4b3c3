/*
 * Passes two voltages through and draws them as traces. tick() waits for a trigger, then fills the
 * capture arrays at a pace set by the time knob; finish() scales the full capture into the display
 * arrays, which lights() hands out. The display keeps the last finished capture while the next one
 * fills.
 */
#include "modules/kel/scope.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovivev::modules::kel::scope {

namespace {
constexpr float ranges[] = {1.0f, 2.0f, 5.0f, 10.0f};
// NaN marks a channel with nothing to draw, which a flat line at 0 V could not.
constexpr float no_trace = std::numeric_limits<float>::quiet_NaN();

float range_of(float value) {
    return ranges[std::min<std::uint32_t>(choice_index(value), 3)];
}
} // namespace

Scope::Scope(float rate) : rate_(rate) {
    display_a_.fill(no_trace);
    display_b_.fill(no_trace);
}

void Scope::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // The floor keeps the step above zero, and fmax also turns NaN into it.
        time_ = std::fmax(value, 0.0001f);
        break;
    case 1:
        range_a_ = range_of(value);
        break;
    case 2:
        range_b_ = range_of(value);
        break;
    case 3:
        trigger_on_a_ = switch_on(value);
        break;
    default:
        break;
    }
}

void Scope::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    out[0] = in[0];
    out[1] = in[1];

    // High when A rises through 0 V, low again below -0.25 V.
    const bool rose = trigger_.step(2.0f * in[0] + 1.0f);
    // Ticks per point: 0.01 s at a rate of 48000 is 480 ticks, so 5 for each of the 96 points.
    const float step = time_ * rate_ / static_cast<float>(points);

    if (!capturing_) {
        waited_ += 1;
        // After twice the sweep time without a trigger, here more than 960 ticks, a capture starts
        // anyway, so a steady voltage still shows.
        const bool timed_out = static_cast<double>(waited_) > 2.0 * time_ * rate_;
        if (!trigger_on_a_ || rose || timed_out) {
            capturing_ = true;
            count_ = 0;
            waited_ = 0;
            accumulator_ = step; // the first point is taken at once
        }
    }
    if (capturing_) {
        accumulator_ += 1.0f;
        if (accumulator_ >= step) {
            // Subtracting keeps the fraction: with a step of 2.5, points come two or three ticks
            // apart and the average holds. A step below 1 still takes one point per tick.
            accumulator_ -= step;
            capture_a_[count_] = in[0];
            capture_b_[count_] = in[1];
            if (++count_ == points)
                finish();
        }
    }
}

// Normalises the finished capture into the traces the editor shows.
void Scope::finish() {
    for (std::size_t i = 0; i < points; ++i) {
        // The range in force now scales the whole trace, even if the knob moved during the
        // capture. At a range of 5, 5 V becomes 1.
        display_a_[i] = a_patched_ ? capture_a_[i] / range_a_ : no_trace;
        display_b_[i] = b_patched_ ? capture_b_[i] / range_b_ : no_trace;
    }
    capturing_ = false;
}

void Scope::lights(std::span<float> out) {
    const std::size_t n = std::min(out.size(), 2 * points);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = i < points ? display_a_[i] : display_b_[i - points];
}

} // namespace rovivev::modules::kel::scope
