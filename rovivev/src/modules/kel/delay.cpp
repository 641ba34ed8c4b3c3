/*
 * Reads both delay lines at a smoothed distance, filters and limits what was read, and writes it
 * back together with the new input. The reads come before the writes, so the echoes come from
 * earlier samples alone. Knobs set targets and filter coefficients, while the lines, filter states
 * and smoothed length carry over between ticks.
 */
#include "modules/kel/delay.hpp"

#include <cmath>

namespace rovivev::modules::kel::delay {

Delay::Delay(const Context& ctx)
    : left_(line_length(4.0 * ctx.rate + 4.0)), right_(line_length(4.0 * ctx.rate + 4.0)),
      smoothing_(1.0f - std::exp(-ctx.dt / 0.08f)), hp_coef_(one_pole_coef(20.0f, ctx.rate)),
      rate_(ctx.rate) {}

void Delay::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time_ = numeric::clamp(value, 0.001f, 4.0f);
        break;
    case 1:
        sync_ = switch_on(value);
        break;
    case 2:
        division_ = choice_index(value);
        break;
    case 3:
        feedback_ = numeric::clamp(value, 0.0f, 1.2f);
        break;
    case 4: {
        // Below 0 a low-pass closes from 20 kHz; above 0 a high-pass opens from 20 Hz.
        const float t = numeric::clamp(value, -1.0f, 1.0f);
        // At -1 the low-pass sits at 20000 / 64 = 312.5 Hz, at +1 the high-pass at 20 * 64 = 1280
        // Hz. The high-pass stays at 20 Hz otherwise, which keeps DC from building up in the loop.
        if (t < 0.0f) {
            tone_coef_ = one_pole_coef(20000.0f * std::exp2(6.0f * t), rate_);
            hp_coef_ = one_pole_coef(20.0f, rate_);
        } else {
            tone_coef_ = 1.0f;
            hp_coef_ = one_pole_coef(20.0f * std::exp2(6.0f * t), rate_);
        }
        break;
    }
    case 5:
        ping_pong_ = switch_on(value);
        break;
    case 6:
        mix_ = MixGains::of(value);
        break;
    default:
        break;
    }
}

void Delay::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float l = numeric::finite_or_zero(in[0]);
    const float r = r_patched_ ? numeric::finite_or_zero(in[1]) : l;

    const float seconds =
        sync_ ? static_cast<float>(division_to_beats(division_) * 60.0 / ctx.tempo) : time_;
    // Each volt on the third input halves the time. The upper bound matches the furthest distance
    // DelayLine::read accepts.
    const float target = numeric::clamp(seconds * std::exp2(-in[2]) * rate_, 2.0f,
                                        static_cast<float>(left_.size() - 3));
    // The first tick jumps straight to the target instead of gliding there from the negative
    // marker.
    if (smoothed_ < 0.0f)
        smoothed_ = target;
    smoothed_ += smoothing_ * (target - smoothed_);
    const float feedback = numeric::clamp(feedback_ + in[3] / 10.0f, 0.0f, 1.2f);

    const float yl = left_.read(smoothed_);
    const float yr = right_.read(smoothed_);

    auto feedback_of = [&](float y, float& lp, float& hp) {
        lp += tone_coef_ * (y - lp);
        hp += hp_coef_ * (lp - hp);
        // Feedback may exceed 1; the limiter keeps the returned signal within 10 V, twice its
        // limit.
        return soft_limit((lp - hp) * feedback, 5.0f);
    };
    const float fb_l = feedback_of(yl, tone_l_, hp_l_);
    const float fb_r = feedback_of(yr, tone_r_, hp_r_);

    if (ping_pong_) {
        // The mono input enters on the left only, and each line feeds the other, so echoes
        // alternate sides.
        left_.write((l + r) * 0.5f + fb_r);
        right_.write(fb_l);
    } else {
        left_.write(l + fb_l);
        right_.write(r + fb_r);
    }
    out[0] = l * mix_.dry + yl * mix_.wet;
    out[1] = r * mix_.dry + yr * mix_.wet;
}

} // namespace rovivev::modules::kel::delay
