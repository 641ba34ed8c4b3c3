/*
 * Splits the modulator on input 0 into sixteen bands, follows the level of each, and uses those
 * levels to scale the bands of the carrier on input 1. The input and output filters run on every
 * tick, while the bank runs once per decimation_ ticks and its sum is held in between. setup()
 * designs the filters and clears the state; both the constructor and a tick with a changed rate go
 * through it, so the coefficients fit the rate before they are used.
 */
#include "modules/filter/vocoder.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::filter::vocoder {

using legacy::clip;

module::Box Vocoder::create(const Context& ctx) {
    return legacy::make_nothrow<Vocoder>(ctx.rate);
}

Vocoder::Vocoder(float rate) {
    for (std::size_t k = 0; k < routing_.size(); ++k)
        routing_[k] = static_cast<std::uint8_t>(k + 1);
    setup(rate);
}

void Vocoder::set_param(std::size_t knob, float value) {
    if (knob < 16) {
        // The clamp keeps the entry in 0..16, so the index routing_[k] - 1 in tick() stays inside
        // env_.
        const float band = numeric::clamp(std::round(value), 0.0f, 16.0f);
        routing_[knob] = static_cast<std::uint8_t>(band);
    } else if (knob == 16) {
        emphasis_ = legacy::flag(value);
    } else if (knob == 17) {
        monitor_ = legacy::flag(value);
    }
}

void Vocoder::setup(float rate) {
    const double full = rate;
    // 96 kHz gives 4 and an inner rate of 24 kHz; 44.1 kHz gives 1.8375, rounded to 2, and 22.05
    // kHz. The minimum of 1 keeps the division below defined at low rates.
    decimation_ = std::max<std::uint32_t>(1, numeric::sat_round<std::uint32_t>(full / 24000.0));
    rate_ = rate;
    const double inner = full / decimation_;

    for (std::size_t k = 0; k < bands.size(); ++k) {
        const BandDesign b = band_design(k);
        analysis_[k] = Chain::make(b.design, b.gain, design_rate, inner, b.match);
        synthesis_[k] = analysis_[k];
        // Per-second rates become factors per inner step: a release of 50 at 24 kHz is exp(-50 /
        // 24000), about 0.9979.
        env_[k] = {std::exp(-bands[k].release / inner), std::exp(-bands[k].attack / inner), 0.0,
                   0.0};
    }

    emphasis_coef_ = std::exp(-12566.370614359172 / inner);
    // A constant m leaves the difference in tick() as m * (1 - coef), so this division makes its
    // gain 2.0478 at whatever inner rate.
    emphasis_gain_ = 2.0478223139654763 / (1.0 - emphasis_coef_);

    const Chain mod =
        Chain::make({modulator_design, {}, {}, {}}, vocoder::modulator_gain, 96000.0, full, 8600.0);
    modulator_ = mod.sections[0];
    modulator_gain_ = mod.gain;

    const Design smooth = smoothing_design();
    // Cancels the cascade's own gain at 0 Hz, so 0.94 and 2.97 are the true gains there.
    const double g0 = 1.0 / response(smooth, 0.0, 96000.0);
    carrier_ = Chain::make(smooth, 0.94 * g0, 96000.0, full, 8600.0);
    output_ = Chain::make(smooth, 2.97 * g0, 96000.0, full, 8600.0);

    prev_modulator_ = 0.0;
    last_modulator_ = 0.0;
    last_carrier_ = 0.0;
    held_ = 0.0;
    counter_ = 0;
}

void Vocoder::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!(ctx.rate == rate_))
        setup(ctx.rate);
    const double m = clip(modulator_.run(modulator_gain_ * in[0]));
    last_modulator_ = m;
    const double c = clip(carrier_.run(in[1]));
    last_carrier_ = c;

    if (++counter_ >= decimation_) {
        counter_ = 0;
        const double x =
            emphasis_ ? clip(emphasis_gain_ * (m - emphasis_coef_ * prev_modulator_)) : m;
        prev_modulator_ = m;
        for (std::size_t j = 0; j < analysis_.size(); ++j) {
            Envelope& e = env_[j];
            // fmin also turns a NaN band output into 1, which keeps it out of the envelope.
            const double o = std::fmin(std::fabs(analysis_[j].run(x)), 1.0);
            e.peak = e.peak <= o ? o : o + (e.peak - o) * e.release;
            // The attack factor is the smaller one, so the larger result is the attack form while
            // smooth is below peak and the release form while it is above.
            const double falling = e.peak + e.release * (e.smooth - e.peak);
            const double rising = e.peak + e.attack * (e.smooth - e.peak);
            e.smooth = std::fmax(falling, rising); // a NaN rising form takes the falling one
        }
        double sum = 0.0;
        for (std::size_t k = 0; k < synthesis_.size(); ++k) {
            // Runs for silent bands too, so a band routed later continues from current filter
            // states.
            const double y = synthesis_[k].run(c);
            if (routing_[k] != 0)
                sum += clip(y) * env_[routing_[k] - 1].smooth;
        }
        held_ = clip(16.0 * sum);
    }
    const double o = output_.run(held_);
    out[0] = monitor_ ? clip(in[0]) : static_cast<float>(clip(o));
}

KEL_FRAMES_BY_TICK(Vocoder, 2, 1)

} // namespace rovivev::modules::filter::vocoder
