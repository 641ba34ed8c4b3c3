/*
 * Lowers the sample rate and resolution of a signal: a phase counter decides when a new input
 * sample is held, and the held value is rounded down to a grid set by bits_.
 */
#include "modules/fx/digitizer.hpp"

#include "modules/legacy/conventions.hpp"

#include <cmath>

namespace rovivev::modules::fx::digitizer {

using legacy::clip;

void Digitizer::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        bits_ = legacy::byte_max(value, 12);
        break;
    case 1:
        rate_ = value;
        break;
    case 2:
        rate_mod_ = value;
        break;
    case 3:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void Digitizer::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = in[0];
    // Returns before the phase moves, so phase_ and held_ keep their values while off.
    if (!on_) {
        out[0] = clip(x);
        return;
    }
    // Semitones around 1318.5 Hz; the limits give hold rates from about 32.7 Hz to 53.2 kHz.
    const float n = numeric::clamp(rate_ - 64.0f + 512.0f * rate_mod_ * in[1], -64.0f, 64.0f);
    const float hold = std::exp2(n / 12.0f) * 1318.5103f;
    phase_ += hold * ctx.dt;
    if (phase_ >= 1.0) {
        // Removes all whole cycles, so a hold rate above the sample rate still leaves the phase
        // below 1.
        phase_ -= std::floor(phase_);
        held_ = clip(x);
    }
    if (bits_ >= 12) {
        out[0] = held_;
        return;
    }
    // With 3 bits s is 8: 0.3 becomes floor(2.4) / 8 = 0.25, and -0.3 becomes -0.375, since floor
    // rounds towards minus infinity.
    const float s = std::exp2(static_cast<float>(bits_));
    out[0] = std::floor(held_ * s) / s;
}

KEL_FRAMES_BY_TICK(Digitizer, 2, 1)

void Digitizer::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(1, 1, 512.0f * rate_mod_ * in[1]);
}

} // namespace rovivev::modules::fx::digitizer
