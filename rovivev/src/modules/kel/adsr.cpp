/*
 * Runs the envelope one sample at a time as a chain of segments. tick first reads the gates, which
 * may begin an attack or a release, then lets advance move the level, and picks the next stage
 * once a segment is over. A retrigger rises from wherever the level stands, so the output does not
 * drop to zero first.
 */
#include "modules/kel/adsr.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::adsr {

void Adsr::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // The floor keeps the division by the segment time in advance() finite; fmax also turns a
        // NaN into the floor.
        attack_ = std::fmax(value, 0.0001f);
        break;
    case 1:
        decay_ = std::fmax(value, 0.0001f);
        break;
    case 2:
        release_ = std::fmax(value, 0.0001f);
        break;
    case 3:
        sustain_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 4:
        curve_ = numeric::clamp(value, -1.0f, 1.0f);
        break;
    case 5:
        velocity_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 6:
        kb_ = switch_on(value);
        break;
    case 7:
        // Capped before the cast, since 256 would wrap to 0 and select ADSR.
        mode_ = static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(value), 255));
        break;
    default:
        break;
    }
}

// A new segment from the current level.
void Adsr::begin(Stage stage, float target) {
    stage_ = stage;
    start_ = level_;
    target_ = target;
    progress_ = 0.0f;
}

void Adsr::advance(float dt) {
    float time = stage_ == attack ? attack_ : stage_ == decay ? decay_ : release_;
    progress_ += dt / time;
    float q = std::min(progress_, 1.0f);
    float shaped = q;
    // The curve runs from 0 to 1 whatever its bend: with curve_ 0.5, k is -3 and half the time
    // gives about 0.82. Near zero the formula tends to 0 / 0, so the segment stays linear.
    if (std::fabs(curve_) >= 0.001f) {
        float k = -6.0f * curve_;
        shaped = (1.0f - std::exp(k * q)) / (1.0f - std::exp(k));
    }
    level_ = start_ + (target_ - start_) * shaped;
}

void Adsr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Modes past the last choice act as ADSR.
    const Mode mode = mode_ > mode_loop ? mode_adsr : static_cast<Mode>(mode_);
    const bool gate_rose = gate_.step(in[0]);
    const bool retrig_rose = retrig_.step(in[1]);
    // step() comes first so that the key detector keeps up even while kb_ is off.
    const bool key_rose = key_.step(ctx) && kb_;
    const bool held = gate_.high || (kb_ && key_.held);

    if (gate_rose || key_rose || retrig_rose)
        begin(attack, 1.0f);
    if (mode != mode_ad && !held && (stage_ == attack || stage_ == decay || stage_ == sustain))
        begin(release, 0.0f);

    if (stage_ == sustain) {
        // Read afresh each sample, so turning the knob moves a held note.
        level_ = sustain_;
    } else if (stage_ != idle) {
        advance(ctx.dt);
        if (progress_ >= 1.0f) {
            switch (stage_) {
            case release:
                stage_ = idle;
                eoc_.start(ctx.rate);
                break;
            case attack:
                begin(decay, mode == mode_adsr ? sustain_ : 0.0f);
                break;
            default: // decay
                if (mode == mode_adsr) {
                    stage_ = sustain;
                } else {
                    eoc_.start(ctx.rate);
                    if (mode == mode_loop && held)
                        begin(attack, 1.0f);
                    else
                        stage_ = idle;
                }
                break;
            }
        }
    }

    const float g = (1.0f - velocity_) + velocity_ * ctx.velocity;
    out[0] = 10.0f * level_ * g;
    // The inverted envelope: at level 0.7 and full gain the two outputs are 7 and 3.
    out[1] = 10.0f * g - out[0];
    out[2] = eoc_.step();
}

} // namespace rovivev::modules::kel::adsr
