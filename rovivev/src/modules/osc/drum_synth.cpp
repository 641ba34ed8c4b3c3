/*
 * Makes one sample of a drum voice per tick from a trigger, a velocity and a pitch input.
 * set_param() turns knobs into coefficients, but those that depend on the sample rate wait for
 * tick(), which calls update_decays() when the rate differs from cached_rate_. A rising trigger
 * loads the envelopes, the click and the resonators; tick() then decays them, sends noise through
 * two filter stages and mixes the parts. The filter envelope drives both the noise level and the
 * cutoff.
 */
#include "modules/osc/drum_synth.hpp"

#include "modules/legacy/conventions.hpp"
#include "rovivev/curves.hpp"
#include "rovivev/manifest.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::modules::osc::drum_synth {

using legacy::clip;
using legacy::clip_hi;

namespace {

constexpr double pi = std::numbers::pi;

// Values below 1e-20 in size become 0, so that decays end in silence.
float flush(float v) {
    return std::fabs(v) < 9.9999997e-21f ? 0.0f : v;
}

// 100^(-1/n) for a fall of 40 dB over a segment time.
float decay_coefficient(float knob, float rate) {
    // At least one sample keeps the exponent finite; n = 1 gives a coefficient of 0.01.
    double n = std::fmax(double(curves::segment_time(knob)) * rate, 1.0);
    return static_cast<float>(std::pow(100.0, -1.0 / n));
}

} // namespace

DrumSynth::DrumSynth() {
    register_.s = 5555;
    if (const spec::Spec* spec = manifest::built_in("DrumSynth"))
        for (std::size_t k = 0; k < spec->params.size(); ++k)
            set_param(k, spec->params[k].to_real(spec->params[k].default_));
}

void DrumSynth::set_param(std::size_t knob, float x) {
    switch (knob) {
    case 0:
        // x = 97 gives 329.63 Hz and a coefficient of about 0.0216 at 96 kHz; 24 steps make an
        // octave. tick() multiplies by 4 to reach its 24 kHz reference.
        master_tune_ = static_cast<float>(
            2.0 * std::sin(pi * 329.62756 * std::exp2((double(x) - 97.0) / 24.0) / 96000.0));
        break;
    case 1:
        slave_ratio_ = std::exp2(x / 48.0f);
        break;
    case 2:
        mst_dcy_ = x;
        // NaN equals nothing, so the next tick works out the decays again.
        cached_rate_ = unset;
        break;
    case 3:
        slv_dcy_ = x;
        cached_rate_ = unset;
        break;
    case 9:
        flt_dcy_ = x;
        cached_rate_ = unset;
        break;
    case 12:
        bend_dcy_ = x;
        cached_rate_ = unset;
        break;
    case 4:
        mst_lvl_ = amount_curve(x);
        break;
    case 5:
        slv_lvl_ = amount_curve(x);
        break;
    case 11:
        bend_amt_ = amount_curve(x);
        break;
    case 13:
        click_amt_ = amount_curve(x);
        break;
    case 14:
        noise_amt_ = amount_curve(x);
        break;
    case 6:
        flt_coef_ = static_cast<float>(2.0 * std::sin(std::fmin(pi * x / 96000.0, pi / 2)));
        break;
    case 7:
        flt_res_ = 1.0f - 0.99f * x;
        break;
    case 8:
        flt_swp_ = x;
        break;
    case 10:
        flt_type_ = legacy::byte(x);
        break;
    case 15:
        on_ = legacy::flag(x);
        break;
    default:
        break;
    }
}

void DrumSynth::update_decays(float rate) {
    float m = decay_coefficient(mst_dcy_, rate);
    float s = decay_coefficient(slv_dcy_, rate);
    // A resonator multiplies only one of its two states by the decay, so its amplitude falls by
    // the square root each sample; squaring restores the wanted fall.
    master_decay_ = m * m;
    slave_decay_ = s * s;
    filter_decay_ = decay_coefficient(flt_dcy_, rate);
    bend_decay_ = decay_coefficient(bend_dcy_, rate);
    double ratio = legacy::reference_rate / rate;
    p1_ = static_cast<float>(std::pow(0.967525, ratio));
    p2_ = static_cast<float>(std::pow(0.780851, ratio));
    // Samples the click stays at its start value: 4 at 96 kHz, and 1.84 at 44.1 kHz, which the
    // countdown in tick() turns into 2.
    click_hold_ = rate / 24000.0f;
    cached_rate_ = rate;
}

// One state-variable stage; returns the low-, band- or high-pass by type.
float DrumSynth::filter(Stage& s, float x, float f, float q) const {
    // The low-pass takes the old band-pass and the high-pass the new low-pass; another order
    // changes the filter's response.
    float bp_old = s.bp;
    s.lp = clip(s.lp + f * bp_old);
    float h = clip(x - s.lp - q * bp_old);
    s.bp = clip(bp_old + f * h);
    s.lp = flush(s.lp);
    s.bp = flush(s.bp);
    return flt_type_ == 0 ? s.lp : flt_type_ == 1 ? s.bp : h;
}

void DrumSynth::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float rate = ctx.rate;
    if (!(rate == cached_rate_))
        update_decays(rate);

    bool strike = false;
    float g0 = 0.0f;
    if (legacy::rising_edge(in[0], prev_trig_)) {
        const float vel = in[1];
        g0 = clip(2.0f * vel);
        // Without positive velocity the resonators ring on, while both envelopes are still
        // overwritten.
        strike = g0 > 0.0f;
        float k = clip(2.0f * vel * click_amt_);
        if (k > 0.0f) {
            click_start_ = k;
            click_count_ = click_hold_;
        }
        bend_env_ = bend_amt_ * vel;
        filter_env_ = vel;
    }
    prev_trig_ = in[0];
    bend_env_ = flush(bend_env_ * bend_decay_);
    filter_env_ = flush(filter_env_ * filter_decay_);

    // Resonator pitches: 24 kHz-reference coefficients warped to the rate.
    float st = numeric::clamp(256.0f * in[2] + 256.0f * bend_env_, -64.0f, 64.0f);
    float w_m = std::fmin(std::exp2(st / 12.0f) * 4.0f * master_tune_, clip_hi);
    float w_s = std::fmin(w_m * slave_ratio_, clip_hi);
    const double warp = 24000.0 / rate;
    auto run = [&](Resonator& r, float w, float decay) {
        // w is the step at 24 kHz; the angle it stands for is scaled to the rate, so 48 kHz halves
        // it. The cap on w keeps asin() in its domain.
        double angle = 2.0 * std::asin(w / 2.0) * warp;
        float g = static_cast<float>(2.0 * std::sin(angle / 2.0));
        // From w = 0.125 up, q is 0 and the low-pass passes b unchanged.
        float q = static_cast<float>(std::pow(1.0 - std::fmin(8.0 * w, 1.0), warp));
        r.b = clip(r.b + g * r.c);
        r.c = strike ? g0 : clip(decay * r.c - g * r.b);
        r.b = flush(r.b);
        r.c = flush(r.c);
        r.lp = flush(clip(r.lp + (1.0f - q) * (r.b - r.lp)));
    };
    run(master_, w_m, master_decay_);
    run(slave_, w_s, slave_decay_);

    float white = register_.step();
    // The factor 0.5 * (p1_ + 1) gives the high-pass unity gain at half the sample rate.
    noise_hp_ = clip(p1_ * noise_hp_ + 0.5f * (p1_ + 1.0f) * (white - prev_white_));
    prev_white_ = white;
    float x = clip(clip(noise_hp_ * filter_env_) * noise_amt_);

    float sweep = numeric::clamp(512.0f * filter_env_ * flt_swp_, -128.0f, 128.0f);
    float f = std::fmin(std::exp2(sweep / 12.0f) * flt_coef_, 1.0f);
    if (rate != 96000.0f)
        f = static_cast<float>(
            std::fmin(2.0 * std::sin(std::fmin(std::asin(f / 2.0) * 96000.0 / rate, pi / 2)), 1.0));
    float q = 1.8f * flt_res_ * (1.0f - f / 2.0f);
    float y1 = filter(stage1_, x, f, q);
    float y2 = filter(stage2_, clip(flt_res_ * y1), f, q);

    if (click_count_ > 0.0f) {
        click_ = click_start_;
        click_count_ -= 1.0f;
    } else {
        click_ = flush(p2_ * click_);
    }
    // Switched off, the voice still advances its state above.
    out[0] = on_ ? clip(clip(mst_lvl_ * master_.lp + slv_lvl_ * slave_.lp) + y2 + click_) : 0.0f;
}

KEL_FRAMES_BY_TICK(DrumSynth, 3, 1)

} // namespace rovivev::modules::osc::drum_synth
