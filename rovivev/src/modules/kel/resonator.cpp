#include "modules/kel/resonator.hpp"

#include "modules/kel/svf_core.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovivev::modules::kel::resonator {

namespace {

// Frequency ratios of the modes, by model: harmonic, odd, bar, bell.
constexpr float ratios[4][Resonator::modes] = {
    {1, 2, 3, 4, 5, 6, 7, 8},
    {1, 3, 5, 7, 9, 11, 13, 15},
    {1, 2.756f, 5.404f, 8.933f, 13.345f, 18.638f, 24.814f, 31.872f},
    {0.5f, 1, 1.183f, 1.506f, 2, 2.514f, 2.662f, 3.011f},
};

constexpr float ln_1000 = 6.907755f; // a decay time is a 60 dB fall

// A strike adds 10 V to a mode, but never raises the mode's state above
// 20 V or its level before: strikes faster than the mode dies away would
// otherwise pile up without end.
void strike_mode(float& ic1, float& ic2) {
    const float before = ic1 * ic1 + ic2 * ic2;
    ic1 += 10.0f;
    const float after = ic1 * ic1 + ic2 * ic2;
    const float most = std::fmax(before, 400.0f);
    if (after > most) {
        const float scale = std::sqrt(most / after);
        ic1 *= scale;
        ic2 *= scale;
    }
}

} // namespace

void Resonator::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 3:
        model_ = choice_index(value);
        break;
    case 4:
        decay_ = std::fmax(value, 0.01f);
        break;
    case 5:
        damping_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 6:
        bright_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 7:
        kb_ = switch_on(value);
        break;
    default:
        tuning_.set(knob, value);
        break;
    }
    cached_pitch_ = std::numeric_limits<float>::quiet_NaN(); // retune at the next sample
}

void Resonator::tune_modes(float pitch) {
    const float nyquist_ish = 0.45f * rate_;
    const float f0 = numeric::clamp(volts_to_hz(pitch), 10.0f, nyquist_ish);
    const float* r = ratios[std::min<std::uint32_t>(model_, 3)];
    for (std::size_t i = 0; i < modes; ++i) {
        const float f = f0 * r[i];
        if (f >= nyquist_ish) { // silent
            g_[i] = 0.0f;
            k_[i] = 2.0f;
            gain_[i] = 0.0f;
            continue;
        }
        g_[i] = std::tan(pi * f / rate_);
        // Higher modes die faster with more damping.
        const float t = decay_ / (2.0f * std::fmax(r[i] - 1.0f, 0.0f) * damping_ + 1.0f);
        const float q = t * pi * f / ln_1000;
        k_[i] = 1.0f / std::fmax(q, 0.5f);
        gain_[i] = std::pow(std::fmax(r[i], 1.0f), -2.0f * (1.0f - bright_));
    }
}

void Resonator::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float pitch = tuning_.volts(numeric::finite_or_zero(in[2]), ctx);
    if (!(pitch == cached_pitch_)) {
        cached_pitch_ = pitch;
        tune_modes(pitch);
    }

    const bool struck_by_gate = strike_.step(in[1]);
    const bool key_rose = key_.step(ctx);
    const bool strike = struck_by_gate || (kb_ && key_rose);

    const float x = numeric::finite_or_zero(in[0]) * k_[0];
    float sum = 0.0f;
    for (std::size_t i = 0; i < modes; ++i) {
        if (gain_[i] == 0.0f)
            continue;
        if (strike)
            strike_mode(ic1_[i], ic2_[i]);
        const SvfStep s = svf_step(SvfCoefs::of(g_[i], k_[i]), x, ic1_[i], ic2_[i]);
        ic1_[i] = 2.0f * s.bp - ic1_[i];
        ic2_[i] = 2.0f * s.lp - ic2_[i];
        sum += gain_[i] * s.bp;
    }
    out[0] = sum;
}

} // namespace rovivev::modules::kel::resonator
