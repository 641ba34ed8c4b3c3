/*
 * Sums two, four or eight inputs, or crossfades two, and clamps the result once at the end. Where
 * there are knobs, set_param turns them into stored gains or a pad that tick multiplies by. The
 * crossfader instead works out its gains in tick, since its position follows the mod input from
 * sample to sample.
 */
#include "modules/mixer/more.hpp"

#include <cmath>

namespace rovivev::modules::mixer::more {

using common::legacy_clamp;
using common::level_law;

void Mix21B::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        invert1_ = value >= 0.5f;
        break;
    case 1:
        level1_ = value;
        break;
    case 2:
        invert2_ = value >= 0.5f;
        break;
    case 3:
        level2_ = value;
        break;
    case 4:
        law_ = common::law_of(value);
        break;
    default:
        return;
    }
    // Inversion is kept in the sign of the gain, so tick needs no branch; both gains are redone
    // because the law is shared.
    gain1_ = invert1_ ? -level_law(level1_, law_) : level_law(level1_, law_);
    gain2_ = invert2_ ? -level_law(level2_, law_) : level_law(level2_, law_);
}

void Mix21B::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(in[2] + in[0] * gain1_ + in[1] * gain2_);
}

KEL_FRAMES_BY_TICK(Mix21B, 3, 1)

void Mix41A::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(in[0] + in[1] + in[2] + in[3]);
}

void Mix41A::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                         const module::Frames& frames, const Context&) {
    const float* a = in[0];
    const float* b = in[1];
    const float* c = in[2];
    const float* d = in[3];
    float* y = out[0];
    for (std::size_t f = 0; f < frames.count; ++f)
        y[f] = legacy_clamp(a[f] + b[f] + c[f] + d[f]);
}

void Mix41B::set_param(std::size_t knob, float value) {
    if (knob < 4) {
        level_[knob] = value;
    } else if (!buttons_) {
        // Without buttons on_ stays true and pad_ stays 1, so the gain formula below serves both
        // layouts.
        if (knob != 4)
            return;
        law_ = common::law_of(value);
    } else if (knob < 8) {
        on_[knob - 4] = value >= 0.5f;
    } else if (knob == 8) {
        // The pad is a switch here: on halves the four channels, and the chain is left alone
        // because the pad is folded into gain_.
        pad_ = value >= 0.5f ? 0.5f : 1.0f;
    } else if (knob == 9) {
        law_ = common::law_of(value);
    } else {
        return;
    }
    for (std::size_t i = 0; i < 4; ++i)
        gain_[i] = on_[i] ? level_law(level_[i], law_) * pad_ : 0.0f;
}

void Mix41B::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(in[4] + in[0] * gain_[0] + in[1] * gain_[1] + in[2] * gain_[2] +
                          in[3] * gain_[3]);
}

KEL_FRAMES_BY_TICK(Mix41B, 5, 1)

void Mix81A::set_param(std::size_t knob, float value) {
    // The rounded knob counts halvings: 0 gives 1, 1 gives 0.5 and 2 gives 0.25.
    if (knob == 0)
        pad_ = std::exp2(-std::round(value));
}

void Mix81A::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float sum = in[0];
    for (std::size_t i = 1; i < 8; ++i)
        sum += in[i];
    out[0] = legacy_clamp(sum * pad_);
}

KEL_FRAMES_BY_TICK(Mix81A, 8, 1)

void XFade::tick(std::span<const float> in, std::span<float> out, const Context&) {
    auto [a, b] = gains(position(in[2]));
    out[0] = legacy_clamp(in[0] * a + in[1] * b);
}

KEL_FRAMES_BY_TICK(XFade, 3, 1)

void XFade::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // Position moves by amount_ * 4 * mod and one knob step is 1/128 of it, hence 4 * 128 = 512.
    // With amount_ 0.5 and mod 0.25 the position moves by 0.5, reported as 64 steps. The report is
    // not limited to the knob's range, unlike the position.
    report(1, 2, amount_ * 512.0f * in[2]);
}

} // namespace rovivev::modules::mixer::more
