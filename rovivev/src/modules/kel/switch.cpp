/*
 * Moves a position along up to eight steps on clock edges and crossfades a level per step towards
 * the selected one. The same levels weight eight inputs into one output, spread one input over
 * eight outputs and drive the lights. In a tick, a reset is handled before a clock, then the
 * offset is added without touching the stored position, then the levels move.
 */
#include "modules/kel/switch.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::switch_ {

void Switch::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        steps_ = std::min<std::uint32_t>(choice_index(value), 7) + 1;
        break;
    case 1:
        mode_ = static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(value), random));
        break;
    case 2:
        fade_ = std::fmax(value, 0.0f);
        break;
    default:
        break;
    }
    // Until the first clock, the switch waits at its starting position.
    if (skip_next_clock_)
        position_ = mode_ == down ? steps_ - 1 : 0;
}

void Switch::advance() {
    const std::uint32_t n = steps_;
    std::uint32_t p = position_;
    // With one step the modes below have nowhere to go: n - 2 and pendulum's p - 1 would wrap
    // below zero.
    if (n < 2) {
        position_ = 0;
        return;
    }
    switch (mode_) {
    case down:
        // Adding n first keeps the unsigned value from wrapping: with n = 4, position 0 goes to 3.
        p = (p + n - 1) % n;
        break;
    case random: {
        // Never the same position again.
        const float jump = std::floor(random_.uniform() * static_cast<float>(n - 1));
        // The move is 1 to n - 1 places, so with n = 4 it is 1, 2 or 3 and cannot come back to p.
        p = (p + 1 + std::min(numeric::sat_cast<std::uint32_t>(jump), n - 2)) % n;
        break;
    }
    case pendulum:
        if (p + 1 >= n) {
            going_down_ = true;
            p -= 1;
        } else if (p == 0) {
            going_down_ = false;
            p = 1;
        } else {
            p = going_down_ ? p - 1 : p + 1;
        }
        break;
    default:
        p = (p + 1) % n;
        break;
    }
    position_ = p;
}

void Switch::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const std::uint32_t n = steps_;
    const bool clocked = clock_.step(in[0]);
    since_clock_ = clocked ? 0.0f : since_clock_ + ctx.dt;

    // A reset wins over a clock on the same sample. since_clock_ is then 0, so that clock counts
    // as the one starting the first step and the next one advances.
    if (reset_.step(in[1])) {
        position_ = mode_ == down ? n - 1 : 0;
        going_down_ = false;
        // A reset that comes just after a clock lets the next clock advance.
        skip_next_clock_ = since_clock_ > 0.001f;
    } else if (clocked) {
        if (skip_next_clock_)
            skip_next_clock_ = false;
        else
            advance();
    }

    // The selected position, offset by "Step" (1 V per position), wrapped into 0..n-1.
    const float offset = std::isnan(in[2]) ? 0.0f : numeric::round_half_away(in[2]);
    // fmod keeps the sign of its dividend: position 1 with offset -3 and n = 4 gives -2, which the
    // next step turns into 2.
    double s = std::fmod(static_cast<double>(std::min(position_, n - 1)) + offset, n);
    if (s < 0.0)
        s += n;
    const std::uint32_t selected = std::min(numeric::sat_cast<std::uint32_t>(s), n - 1);

    // The most a level may move in one sample, so a full 0 to 1 fade takes fade_ seconds; without
    // a fade it jumps at once.
    const float d = fade_ > 0.0f ? ctx.dt / fade_ : 1.0f;
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < levels_.size(); ++i) {
        const float target = i == selected ? 1.0f : 0.0f;
        levels_[i] += numeric::clamp(target - levels_[i], -d, d);
        sum += levels_[i] * in[4 + i];
        out[1 + i] = levels_[i] * in[3];
    }
    out[0] = sum;
}

void Switch::lights(std::span<float> out) {
    for (std::size_t i = 0; i < out.size() && i < levels_.size(); ++i)
        out[i] = levels_[i];
}

} // namespace rovivev::modules::kel::switch_
