/*
 * Derives one gain from the detected level and applies it to both channels, so left and right keep
 * their balance while being turned down. Knob changes rebuild the two smoothing coefficients, and
 * each tick picks one of them to move the held reduction, the state it carries between samples.
 */
#include "modules/kel/compressor.hpp"

#include <cmath>

namespace rovivev::modules::kel::compressor {

Compressor::Compressor(float rate) : rate_(rate) {
    update_coefficients();
}

// After attack_ or release_ seconds about 37 % (1/e) of the distance to the target is left; 5 ms
// at 48 kHz gives exp(-1/240), about 0.9958.
void Compressor::update_coefficients() {
    attack_coef_ = std::exp(-1.0f / (attack_ * rate_));
    release_coef_ = std::exp(-1.0f / (release_ * rate_));
}

void Compressor::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        thresh_ = value;
        break;
    case 1:
        ratio_ = std::fmax(value, 1.0f);
        break;
    case 2:
        attack_ = std::fmax(value, 0.00001f);
        break;
    case 3:
        release_ = std::fmax(value, 0.001f);
        break;
    case 4:
        knee_ = std::fmax(value, 0.0f);
        break;
    case 5:
        makeup_ = value;
        break;
    case 6:
        mix_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    default:
        break;
    }
    update_coefficients();
}

void Compressor::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    const float l = numeric::finite_or_zero(in[0]);
    const float r = r_patched_ ? numeric::finite_or_zero(in[1]) : l;

    // 5 V is 0 dB; the detector floors at -120 dB.
    const float e = side_patched_ ? std::fabs(numeric::finite_or_zero(in[2]))
                                  : std::fmax(std::fabs(l), std::fabs(r));
    const float level = 20.0f * std::log10(std::fmax(e / 5.0f, 1e-6f));
    const float over = level - thresh_;

    const float q = 1.0f - 1.0f / ratio_;
    float wanted = 0.0f;
    // With ratio 4 and a 6 dB knee, over = -3 gives 0, 0 gives 0.5625 and 3 gives 2.25 dB, so the
    // curve joins both straight parts without a jump. A zero knee never reaches the division by
    // knee_.
    if (2.0f * over <= -knee_) {
        wanted = 0.0f;
    } else if (knee_ > 2.0f * std::fabs(over)) {
        const float into = over + knee_ / 2.0f;
        wanted = q * into * into / (2.0f * knee_);
    } else {
        wanted = q * over;
    }

    const float coef = wanted > reduction_ ? attack_coef_ : release_coef_;
    reduction_ = wanted + (reduction_ - wanted) * coef;

    const float gain = std::pow(10.0f, (makeup_ - reduction_) / 20.0f);
    const float g = gain * mix_ + (1.0f - mix_);
    out[0] = l * g;
    out[1] = r * g;
    out[2] = numeric::clamp(reduction_ / 3.0f, 0.0f, 10.0f); // 3 dB per volt
}

} // namespace rovivev::modules::kel::compressor
