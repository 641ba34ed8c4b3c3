/*
 * Makes a string tone by circulating a short noise burst through a delay line and a low-pass. A
 * trigger or key press starts the burst, which is filtered, freed of its offset and added to the
 * loop; the sum is both the output and what goes back into the line. The loop's coefficients are
 * recomputed only when pitch, damping or decay has changed.
 */
#include "modules/kel/pluck.hpp"

#include <cmath>
#include <complex>

namespace rovivev::modules::kel::pluck {

namespace {
// Cutoff runs from 200 Hz at 0 to 25600 Hz at 1, seven octaves up.
float tone_coef(float tone, float rate) {
    return one_pole_coef(200.0f * std::exp2(7.0f * tone), rate);
}
} // namespace

Pluck::Pluck(const Context& ctx)
    : line_(line_length(ctx.rate / 20.0 + 8.0)), tone_coef_(tone_coef(0.7f, ctx.rate)),
      rate_(ctx.rate) {}

void Pluck::set_param(std::size_t knob, float value) {
    if (tuning_.set(knob, value))
        return;
    switch (knob) {
    case 3:
        decay_ = std::fmax(value, 0.01f);
        break;
    case 4:
        damping_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 5:
        tone_coef_ = tone_coef(numeric::clamp(value, 0.0f, 1.0f), rate_);
        break;
    case 6:
        kb_ = switch_on(value);
        break;
    default:
        break;
    }
}

// Tunes the loop so that its delay plus the low-pass's phase delay is one
// period, and its gain falls 60 dB in Decay seconds.
void Pluck::retune(float f) {
    cached_freq_ = f;
    cached_damping_ = damping_;
    cached_decay_ = decay_;

    // Damping slides the cutoff from 12000 Hz at 0 down to 1.5 times the pitch at 1. For 200 Hz
    // and damping 0.4 that is 300 * 40^0.6, about 2740 Hz.
    const float fc = 1.5f * f * std::pow(std::fmax(12000.0f / (1.5f * f), 1.0f), 1.0f - damping_);
    const float a = one_pole_coef(fc, rate_);
    const float p = 1.0f - a;
    loop_coef_ = a;

    const float w = two_pi * f / rate_;
    const float magnitude = a / std::abs(1.0f - p * std::polar(1.0f, -w));
    const float phase_delay = std::atan2(p * std::sin(w), 1.0f - p * std::cos(w)) / w;

    // At 100 Hz and 2 s the loop runs 200 times, so each pass keeps 10^(-3/200), about 0.966.
    // Dividing by the low-pass's own gain makes up its loss; the cap at 1 keeps the loop from
    // growing, at the price of a shorter decay.
    loop_gain_ =
        std::fmin(std::pow(10.0f, -3.0f / (f * decay_)) / std::fmax(magnitude, 1e-6f), 1.0f);
    loop_delay_ = std::fmax(rate_ / f - phase_delay, 2.0f);
    dc_pole_ = 1.0f - w / 4.0f;
}

void Pluck::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float pitch = tuning_.volts(in[0], ctx);
    // The lower limit keeps the period within the line, which was sized for 20 Hz.
    const float f = numeric::clamp(volts_to_hz(pitch), 20.0f, 0.2f * rate_);

    const bool triggered = trig_.step(in[1]);
    const bool key_rose = key_.step(ctx);
    if (triggered || (kb_ && key_rose))
        burst_left_ = rate_ / f; // one period of noise

    // The cached frequency starts as NaN, which differs from any value, so the first sample tunes
    // the loop.
    if (f != cached_freq_ || damping_ != cached_damping_ || decay_ != cached_decay_)
        retune(f);

    const float y = line_.read(loop_delay_);
    loop_lp_ += loop_coef_ * (y - loop_lp_);

    float e = 0.0f;
    if (burst_left_ > 0.0f) {
        const float noise = 10.0f * random_.uniform() - 5.0f;
        burst_ += tone_coef_ * (noise - burst_);
        burst_left_ -= 1.0f;
        e = burst_;
    }
    // The loop's low-pass passes a constant offset in full, so the offset is removed before the
    // burst enters.
    dc_out_ = e - dc_in_ + dc_pole_ * dc_out_;
    dc_in_ = e;

    const float v = dc_out_ + loop_gain_ * loop_lp_;
    line_.write(v);
    out[0] = v;
}

} // namespace rovivev::modules::kel::pluck
