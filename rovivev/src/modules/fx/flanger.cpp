/*
 * Sweeps one interpolated tap back and forth over a delay line and feeds a mix of input and tap
 * back into it. The setters turn knobs into a rate, a range and a gain, which tick uses as it
 * advances the phase.
 */
#include "modules/fx/flanger.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <cmath>

namespace rovivev::modules::fx::flanger {

using legacy::clip;

namespace {

float whole_knob(float v) {
    return numeric::clamp(std::round(v), 0.0f, 127.0f);
}

} // namespace

module::Box Flanger::create(const Context&) {
    return legacy::make_with_line<Flanger>(line_size);
}

void Flanger::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // Knob 0 gets half the rate of knob 1, about 0.0114, so the sweep still moves.
        rate_hz_ =
            value < 0.5f ? 375.0f / 32768.0f : whole_knob(value) * 16.0f * 24000.0f / 16777216.0f;
        break;
    case 1:
        range_ = whole_knob(value) * 56300.0f * 512.0f / 8388608.0f;
        break;
    case 2:
        fb_ =
            static_cast<float>(std::floor(whole_knob(value) * 7000000.0 / 127.0) * 2.0 / 8388608.0);
        break;
    case 3:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void Flanger::seed(std::uint32_t seed) {
    // The top 24 bits map onto -1 to just under 1: seed 0 gives -1 and 0x80000000 gives 0.
    phase_ = static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
}

void Flanger::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = in[0];
    phase_ += 2.0f * rate_hz_ * ctx.dt;
    if (phase_ >= 1.0f)
        phase_ -= 2.0f;
    line_.write(clip(fb_ * feedback_ + 0.8f * x));
    // The absolute phase is a triangle, so the delay runs between 75 and 75 + range_ samples at 96
    // kHz, in steps of 1/32.
    const float d = std::floor((std::fabs(phase_) * range_ + 75.0f) * 32.0f) / 32.0f;
    const float y = line_.read_cubic(d * ctx.rate / 96000.0f);
    const float l = 0.5f * y;
    const float m = 0.6f * x + 0.6f * l;
    // The tap enters the loop at 0.3, so even the top fb_ of about 1.67 gives a loop gain near
    // 0.5.
    feedback_ = clip(m);
    out[0] = on_ ? clip(m + clip(l)) : clip(x);
}

KEL_FRAMES_BY_TICK(Flanger, 1, 1)

} // namespace rovivev::modules::fx::flanger
