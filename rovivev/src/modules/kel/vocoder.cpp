/*
 * Measures the modulator's level in each band and applies those levels to the matching bands of a
 * carrier. tick() refreshes coefficients through update() at most once in 16 samples, prepares
 * modulator and carrier, then runs both filter banks and the envelopes band by band. Knob setters
 * store values and leave the filters alone; update() compares the resulting settings with the
 * cached ones and remakes what depends on a change. The first tick must call update(), because
 * cached_bands_ starts at 0 and sets how many bands run.
 */
#include "modules/kel/vocoder.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::vocoder {

namespace {

constexpr std::uint32_t band_counts[] = {8, 12, 16, 24, 32};
constexpr float lowest_centre = 80.0f;
constexpr float centre_span = 150.0f; // 80 Hz to 12 kHz

} // namespace

float centre_hz(std::uint32_t i, std::uint32_t n) {
    // n must be at least 2. With n = 16, band 0 is at 80 Hz and band 15 at 80 * 150 = 12000 Hz.
    return lowest_centre * std::pow(centre_span, static_cast<float>(i) / static_cast<float>(n - 1));
}

// A stage's bp peaks at 1 / k, so multiplying by k brings each stage back to unity at the centre.
// The states are updated after the step that reads them.
float BandState::run(const BandCoefs& c, float x) {
    SvfStep a = svf_step(c.svf, x, s[0], s[1]);
    s[0] = 2.0f * a.bp - s[0];
    s[1] = 2.0f * a.lp - s[1];
    SvfStep b = svf_step(c.svf, c.k * a.bp, s[2], s[3]);
    s[2] = 2.0f * b.bp - s[2];
    s[3] = 2.0f * b.lp - s[3];
    return c.k * b.bp;
}

// A one-pole low-pass at 1500 Hz marks what the emphasis raises.
Vocoder::Vocoder(float rate) : emphasis_coef_(one_pole_coef(1500.0f, rate)) {}

void Vocoder::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        band_choice_ = std::min<std::uint32_t>(choice_index(value), 4);
        break;
    case 1:
        shift_ = value;
        break;
    case 2:
        width_ = numeric::clamp(value, 0.2f, 5.0f);
        break;
    case 3:
        // Attack and release stay above zero because update() divides by them.
        attack_ = std::fmax(value, 0.0001f);
        break;
    case 4:
        release_ = std::fmax(value, 0.001f);
        break;
    case 5:
        noise_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 6:
        emphasis_ = switch_on(value);
        break;
    case 7:
        mix_ = MixGains::of(value);
        break;
    case 8:
        level_ = std::fmax(value, 0.0f);
        break;
    default:
        break;
    }
}

// Remakes the coefficients that depend on what changed since the last update.
void Vocoder::update(std::span<const float> in, const Context& ctx) {
    const std::uint32_t bands = band_counts[band_choice_];
    const float width = numeric::clamp(width_ * std::exp2(0.4f * in[3]), 0.2f, 5.0f);
    // In octaves: 7 semitones and 1 V give about 1.58.
    const float shift = numeric::clamp(shift_ / 12.0f + in[2], -4.0f, 4.0f);
    const float release = numeric::clamp(release_ * std::exp2(in[4]), 0.001f, 10.0f);
    const float attack = attack_;

    const bool bands_changed = bands != cached_bands_;
    const bool width_changed = width != cached_width_;
    const bool envelope_changed = attack != cached_attack_ || release != cached_release_;
    if (!bands_changed && !width_changed && !envelope_changed && shift == cached_shift_)
        return;

    const float rate = ctx.rate;
    const float n = static_cast<float>(bands - 1);
    // Half the ratio between neighbouring centres: 16 bands give x = 1.182 and, at width 1, k =
    // 0.336.
    const float x = std::pow(centre_span, 0.5f / n);
    const float k = (x - 1.0f / x) * width; // a stage's -3 dB width is the band spacing at 1
    const float shift_ratio = std::exp2(shift);
    for (std::uint32_t i = 0; i < bands; ++i) {
        const float fc = centre_hz(i, bands);
        if (bands_changed || width_changed)
            mod_coefs_[i] = BandCoefs::of(std::tan(pi * std::fmin(fc / rate, 0.45f)), k);

        const float fs = fc * shift_ratio;
        // The frequency limits keep tan() away from its pole even for bands whose gain is set to 0
        // below.
        car_coefs_[i] =
            BandCoefs::of(std::tan(pi * std::fmin(std::fmax(fs, 20.0f) / rate, 0.45f)), k);
        // Where neighbouring bands meet at width 1, their two-stage filters are half a cycle apart
        // in phase, so alternating signs make them add instead of cancel.
        band_gain_[i] = fs < 20.0f || fs > 0.45f * rate ? 0.0f : (i % 2 == 0 ? 1.0f : -1.0f);

        if (bands_changed || envelope_changed) {
            // Low bands follow more slowly, high bands faster than at 1 kHz.
            const float s = numeric::clamp(std::sqrt(1000.0f / fc), 0.3f, 4.0f);
            // An attack of 2 ms becomes about 7.1 ms at 80 Hz, where s is 3.54, and 0.6 ms at 12
            // kHz, where s is held at 0.3.
            attack_coef_[i] = 1.0f - std::exp(-ctx.dt / (attack * s));
            release_coef_[i] = 1.0f - std::exp(-ctx.dt / (release * s));
        }
    }
    // With another band count, index i stands for another centre, so the old filter states and
    // envelopes no longer belong to it.
    if (bands_changed) {
        mod_state_.fill(BandState{});
        car_state_.fill(BandState{});
        env_.fill(0.0f);
    }
    cached_bands_ = bands;
    cached_width_ = width;
    cached_shift_ = shift;
    cached_attack_ = attack;
    cached_release_ = release;
}

// The internal carrier: a sawtooth at the key's pitch with polynomial step correction.
float Vocoder::saw(const Context& ctx) {
    // The limit of 0.45 keeps the two correction zones around the wrap from overlapping.
    const float inc = std::fmin(volts_to_hz(key_volts(ctx)) * ctx.dt, 0.45f);
    saw_phase_ += inc;
    if (saw_phase_ > 1.0f)
        saw_phase_ -= 1.0f;
    float v = 2.0f * saw_phase_ - 1.0f;
    // Right after the wrap t = 0 lifts v from -1 to 0, and at t = 1 the correction has faded out;
    // the other branch mirrors this before the wrap.
    if (saw_phase_ < inc) {
        const float t = saw_phase_ / inc;
        v -= 2.0f * t - t * t - 1.0f;
    } else if (saw_phase_ > 1.0f - inc) {
        const float t = (saw_phase_ - 1.0f) / inc;
        v -= t * t + 2.0f * t + 1.0f;
    }
    return 5.0f * v;
}

void Vocoder::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (update_counter_ == 0)
        update(in, ctx);
    update_counter_ = (update_counter_ + 1) % 16;

    float m = numeric::finite_or_zero(in[1]);
    // The low-pass runs even with emphasis off, so it has already settled when emphasis is
    // switched on.
    emphasis_lp_ += (m - emphasis_lp_) * emphasis_coef_;
    if (emphasis_)
        m += 3.0f * (m - emphasis_lp_); // the part above about 1.5 kHz raised fourfold

    const float u = random_.uniform();
    const float c = carrier_patched_ ? numeric::finite_or_zero(in[0]) : saw(ctx);
    freeze_.step(in[5]);
    // The noise goes into the filter bank alone; the dry part of the mix uses c without it.
    const float e = c + noise_ * 5.0f * (2.0f * u - 1.0f);

    float acc = 0.0f;
    // The count from the last update, not the knob's: a new choice waits until its coefficients
    // exist.
    const std::uint32_t bands = cached_bands_;
    for (std::uint32_t i = 0; i < bands; ++i) {
        // Freezing also halts the modulator filters, while the carrier bank keeps running.
        if (!freeze_.high) { // frozen: the spectrum holds
            const float y = std::fabs(mod_state_[i].run(mod_coefs_[i], m));
            env_[i] += (y - env_[i]) * (y > env_[i] ? attack_coef_[i] : release_coef_[i]);
        }
        acc += car_state_[i].run(car_coefs_[i], e) * env_[i] * band_gain_[i];
    }

    const float wet = soft_limit(acc * 0.8f * level_, 5.0f);
    out[0] = c * mix_.dry + wet * mix_.wet;
}

} // namespace rovivev::modules::kel::vocoder
