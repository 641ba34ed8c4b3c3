/*
 * Mixes the input with swept taps of its own recent past. tick writes the sample before reading,
 * and both outputs use the same line and phase, the right one a quarter cycle ahead.
 */
#include "modules/fx/st_chorus.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <cmath>

namespace rovivev::modules::fx::st_chorus {

using legacy::clip;

module::Box StChorus::create(const Context&) {
    return legacy::make_with_line<StChorus>(line_size);
}

void StChorus::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        detune_ = value;
        break;
    case 1:
        amount_ = value;
        break;
    case 2:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void StChorus::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = in[0];
    line_.write(x);
    // The default detune of 20 gives about 0.23 sweeps per second.
    phase_ += detune_ * (375.0f / 32768.0f) * ctx.dt;
    // Subtracting the floor keeps the phase in 0..1 even for a negative detune.
    phase_ -= std::floor(phase_);
    // Leaves after the write and the phase step, so line and sweep stay current while off.
    if (!on_) {
        out[0] = out[1] = x;
        return;
    }
    const double rate = ctx.rate;
    // Two taps sweeping in opposite directions, 1..505 and 65..443 samples at 96 kHz.
    auto pair = [&](double h) {
        const float a =
            line_.read_cubic(static_cast<float>(((1.0 - h) * 0.00525 + 1.0 / 96000) * rate));
        const float b = line_.read_cubic(static_cast<float>((h * 0.0039375 + 65.0 / 96000) * rate));
        return a + b;
    };
    const float g = amount_ * 0.5f;
    // At amount 1, g is 0.5: half the input plus half the sum of two taps.
    const float dry = x * (1.0f - g);
    const double h = std::fabs(2.0 * phase_ - 1.0);
    out[0] = clip(pair(h) * g + dry);
    const double p2 = phase_ + 0.25;
    const double h2 = std::fabs(2.0 * (p2 - std::floor(p2)) - 1.0);
    out[1] = clip(dry + g * pair(h2));
}

KEL_FRAMES_BY_TICK(StChorus, 1, 2)

} // namespace rovivev::modules::fx::st_chorus
