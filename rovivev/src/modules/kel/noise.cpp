/*
 * Draws one random number per sample and shapes it into white, pink and brown noise, so the three
 * outputs are correlated.
 */
#include "modules/kel/noise.hpp"

namespace rovivev::modules::kel::noise {

namespace {
constexpr float brown_limit = 16.666668f; // 0.3 x this is 5 V
}

void Noise::tick(std::span<const float> /*in*/, std::span<float> out, const Context& /*ctx*/) {
    const float w = random_.bipolar();
    out[0] = 5.0f * w;

    // Paul Kellet's refined pinking filter.
    auto& b = pink_;
    b[0] = 0.99886f * b[0] + 0.0555179f * w;
    b[1] = 0.99332f * b[1] + 0.0750759f * w;
    b[2] = 0.969f * b[2] + 0.153852f * w;
    b[3] = 0.8665f * b[3] + 0.3104856f * w;
    b[4] = 0.55f * b[4] + 0.5329522f * w;
    b[5] = -0.7616f * b[5] - 0.016898f * w;
    out[1] = 1.5f * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + pink_last_ + 0.5362f * w);
    // Stored after the sum above has used the old value, which delays this term by one sample.
    pink_last_ = 0.115926f * w;

    // The factor 0.998 lets the running sum decay, halving it in about 346 samples, and the clamp
    // bounds what is left of the drift.
    brown_ = numeric::clamp(0.998f * brown_ + w, -brown_limit, brown_limit);
    out[2] = 0.3f * brown_;
}

} // namespace rovivev::modules::kel::noise
