/*
 * Turns stored knobs and a modulation sample into a limited position, which the derived tick
 * methods pass on to get two gains.
 */
#include "modules/mixer/fader.hpp"

#include "rovivev/numeric.hpp"

namespace rovivev::modules::mixer {

void Fader::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        amount_ = value;
        break;
    case 1:
        position_ = value >= 127.0f ? 1.0f : value / 128.0f;
        break;
    case 2:
        linear_ = value >= 0.5f;
        break;
    default:
        break;
    }
}

float Fader::position(float mod) const {
    return numeric::clamp(amount_ * 4.0f * mod + position_, 0.0f, 1.0f);
}

std::array<float, 2> Fader::gains(float m) const {
    if (linear_)
        return {1.0f - m, m};
    // Both gains are 0.75 at m = 0.5, against 0.5 each in the linear case.
    return {1.0f - m * m, 2.0f * m - m * m};
}

} // namespace rovivev::modules::mixer
