/*
 * Mixes eight mono or four stereo channels with a chain. Knob changes update the stored levels,
 * buttons and law, from which the gains are recomputed; tick reads just the gains, the pad and the
 * inputs. MixFader changes only the knob layout and inherits its tick from Mix81B.
 */
#include "modules/mixer/wide.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::mixer::wide {

using common::legacy_clamp;
using common::level_law;

Channels::Channels() {
    // The arrays have no initial values of their own, so they must be filled before update reads
    // them.
    on.fill(true);
    level.fill(100.0f);
    update();
}

// Must follow every change to on, level or law, or tick goes on using the old gains.
void Channels::update() {
    for (std::size_t i = 0; i < 8; ++i)
        gain[i] = on[i] ? level_law(level[i], law) : 0.0f;
}

void Mix81B::set_pad(float value) {
    float p = std::fmax(value, 0.0f);
    // The knob is not rounded, so 0.5 gives about 0.707; values above 2 stay at 0.25, and fmax
    // turns negative values into no pad.
    pad_ = p > 2.0f ? 0.25f : std::exp2(-p);
}

void Mix81B::set_param(std::size_t knob, float value) {
    if (knob < 8) {
        channels_.level[knob] = value;
        channels_.update();
    } else if (knob == 8) {
        channels_.law = common::law_of(value);
        channels_.update();
    } else if (knob == 9) {
        set_pad(value);
    }
}

void Mix81B::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float sum = channels_.gain[0] * in[0];
    for (std::size_t i = 1; i < 8; ++i)
        sum += channels_.gain[i] * in[i];
    // The chain joins after the pad, so the pad attenuates this mixer's own channels and not what
    // comes through the chain.
    out[0] = legacy_clamp(sum * pad_ + in[8]);
}

KEL_FRAMES_BY_TICK(Mix81B, 9, 1)

void MixFader::set_param(std::size_t knob, float value) {
    if (knob < 8) {
        channels_.level[knob] = value;
    } else if (knob < 16) {
        channels_.on[knob - 8] = value >= 0.5f;
    } else if (knob == 16) {
        channels_.law = common::law_of(value);
    } else {
        if (knob == 17)
            set_pad(value);
        // The pad is kept outside the channel gains, so setting it needs no update.
        return;
    }
    channels_.update();
}

void Mix41S::set_param(std::size_t knob, float value) {
    if (knob < 4)
        level_[knob] = value;
    else if (knob < 8)
        on_[knob - 4] = value >= 0.5f;
    else if (knob == 8)
        law_ = common::law_of(value);
    else
        return;
    for (std::size_t i = 0; i < 4; ++i)
        gain_[i] = on_[i] ? level_law(level_[i], law_) : 0.0f;
}

void Mix41S::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // The chain starts each sum at full level; one gain per channel then scales its left and right
    // inputs alike.
    float left = in[8];
    float right = in[9];
    for (std::size_t i = 0; i < 4; ++i) {
        left += in[2 * i] * gain_[i];
        right += in[2 * i + 1] * gain_[i];
    }
    out[0] = legacy_clamp(left);
    out[1] = legacy_clamp(right);
}

KEL_FRAMES_BY_TICK(Mix41S, 10, 2)

} // namespace rovivev::modules::mixer::wide
