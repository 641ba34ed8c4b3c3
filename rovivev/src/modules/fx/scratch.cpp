/*
 * Plays the input from a delay line at a speed that glides towards a knob target. tick writes the
 * sample, moves the glide, adds the modulation from the second input and scales the two-tap mix by
 * a gain that closes near zero speed. reset jumps straight to the target.
 */
#include "modules/fx/scratch.hpp"

#include "modules/fx/p_shift.hpp"
#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <cmath>

namespace rovivev::modules::fx::scratch {

using legacy::clip;

module::Box Scratch::create(const Context&) {
    return legacy::make_with_line<Scratch>(p_shift::line_size);
}

void Scratch::set_param(std::size_t knob, float value) {
    const double c = numeric::clamp(std::round(static_cast<double>(value)), 0.0, 127.0);
    switch (knob) {
    case 0:
        // Knob 64 is standstill; 80 gives 16/512 = 0.03125, which tick turns into s = 0.25 and a
        // ratio of 1.
        target_ = c >= 127.0 ? 0.125 : (c - 64.0) / 512.0;
        break;
    case 1:
        ratio_mod_ = c >= 127.0 ? 1.0 : c / 128.0;
        break;
    case 2:
        delay_ = legacy::byte_max(value, 3);
        break;
    case 3:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void Scratch::reset() {
    line_.clear();
    smoothed_ = target_;
    phase_ = 0.0;
}

void Scratch::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = clip(in[0]);
    line_.write(x);
    // At 24 kHz each sample leaves 99% of the distance; the exponent keeps that glide time at
    // other rates.
    const double g = std::pow(0.99, 24000.0 / ctx.rate);
    smoothed_ += (target_ - smoothed_) * (1.0 - g);
    const double s = numeric::clamp(8.0 * (smoothed_ + ratio_mod_ * in[1]), -1.0, 1.0);
    const double mix = p_shift::two_taps(line_, phase_, 4.0 * s, delay_, ctx.rate);
    if (!on_) {
        out[0] = x;
        return;
    }
    // Silent while nearly stopped, fading in up to |s| = 3/128; inverted.
    const double gain = -std::fmin(std::fmax(0.0, (std::fabs(s) - 1.0 / 128.0) * 64.0), 1.0);
    out[0] = static_cast<float>(clip(mix * gain));
}

KEL_FRAMES_BY_TICK(Scratch, 2, 1)

void Scratch::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // The factor 512 undoes set_param's division, giving knob steps: 0.5 * 0.25 reports 64.
    report(0, 1, static_cast<float>(512.0 * ratio_mod_ * in[1]));
}

} // namespace rovivev::modules::fx::scratch
