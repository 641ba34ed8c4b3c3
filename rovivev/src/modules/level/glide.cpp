/*
 * Moves current_ towards the input by a limited amount per tick, or sets it straight to the input
 * when gliding is off. set_param only stores knobs; tick calls prepare when the time or the rate
 * has changed.
 */
#include "modules/level/glide.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::level::glide {

void Glide::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time_ = value;
        break;
    case 1:
        active_ = value >= 0.5f;
        break;
    case 2:
        linear_ = value >= 0.5f;
        break;
    default:
        break;
    }
}

void Glide::prepare(float rate) {
    const double t = common::legacy_time(time_);
    const double sr = rate;
    const double u = std::pow(100.0, -1.0 / (24000.0 * t));
    // 2u - 1 doubles the step 1 - u taken at 24 kHz, and the power rescales it to the real rate.
    // Without the limit at 0, very short times would raise a negative number to a fraction and
    // give NaN.
    factor_ = static_cast<float>(std::pow(std::max(2.0 * u - 1.0, 0.0), 24000.0 / sr));
    step_ = static_cast<float>(0.1 / (sr * t));
    prepared_time_ = time_;
    prepared_rate_ = rate;
}

void Glide::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The prepared values start as NaN, which differs from everything, so the first tick prepares.
    if (ctx.rate != prepared_rate_ || time_ != prepared_time_)
        prepare(ctx.rate);
    const float x = in[0];
    if (in[1] > 0.0f || active_) {
        const float r = std::fabs(x - current_);
        const float allowed = linear_ ? step_ : 0.002861023f * ctx.dt + r * (1.0f - factor_);
        // Landing on x when it is within reach prevents overshoot and lets the exponential glide
        // finish.
        if (allowed >= r)
            current_ = x;
        else
            current_ += x > current_ ? allowed : -allowed;
    } else {
        current_ = x;
    }
    out[0] = common::legacy_clamp(current_);
}

KEL_FRAMES_BY_TICK(Glide, 2, 1)

} // namespace rovivev::modules::level::glide
