/*
 * Advances one phase per sample, from the beat when synced or by adding up the frequency
 * otherwise, and derives six waveforms from it. A reset or key rise then sets the phase to 0.
 * Last, a phase lower than at the start of the tick draws a new random value, so a reset can begin
 * a new random step in the same sample.
 */
#include "modules/kel/lfo.hpp"

#include <cmath>

namespace rovivev::modules::kel::lfo {

void Lfo::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        sync_ = switch_on(value);
        break;
    case 2:
        division_ = choice_index(value);
        break;
    case 3:
        offset_ = value / 360.0f;
        break;
    case 4:
        uni_ = switch_on(value);
        break;
    case 5:
        key_retrig_ = switch_on(value);
        break;
    case 6:
        kbt_ = value;
        break;
    default:
        break;
    }
}

void Lfo::seed(std::uint32_t s) {
    random_.seed(s);
    // Equal ends keep the smooth random output still until the first new cycle.
    current_ = previous_ = random_.bipolar();
}

void Lfo::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const double before = phase_;
    if (sync_) {
        // A stopped transport holds the phase. While running, beat 2.25 with a one-beat division
        // gives 0.25.
        if (ctx.running)
            phase_ = frac(ctx.beat / division_to_beats(division_));
    } else {
        const double hz = static_cast<double>(rate_) * std::exp2(in[0] + kbt_ * key_volts(ctx));
        phase_ = frac(phase_ + hz * ctx.dt);
    }
    const bool reset = reset_.step(in[1]);
    // Stepped outside the condition below, so that the key detector keeps following the key while
    // retriggering is off.
    const bool key_rose = key_.step(ctx);
    if (reset || (key_retrig_ && key_rose))
        phase_ = 0.0;
    if (phase_ < before) {
        previous_ = current_;
        current_ = random_.bipolar();
    }

    const float m = static_cast<float>(frac(static_cast<double>(offset_) + phase_));
    // The smooth random output glides on the phase without the offset, because its end points
    // change when that phase wraps.
    const float p = static_cast<float>(phase_);
    const float values[6] = {
        std::sin(two_pi * m),
        m < 0.5f ? 4.0f * m - 1.0f : 3.0f - 4.0f * m,
        2.0f * m - 1.0f,
        m < 0.5f ? 1.0f : -1.0f,
        current_,
        previous_ + (current_ - previous_) * (0.5f - 0.5f * std::cos(pi * p)),
    };
    for (std::size_t i = 0; i < 6; ++i)
        out[i] = uni_ ? 5.0f * (values[i] + 1.0f) : 5.0f * values[i];
}

} // namespace rovivev::modules::kel::lfo
