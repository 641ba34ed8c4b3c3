/*
 * Mixes six channels to stereo through pan weights, or pans one input by a modulated position. The
 * mixer stores its weights and gains when knobs change, while the panner computes its gains in
 * tick.
 */
#include "modules/mixer/stereo.hpp"

#include <cmath>

namespace rovivev::modules::mixer::stereo {

using common::legacy_clamp;

PanPair pan_pair(float value) {
    float c = numeric::clamp(std::round(value), 0.0f, 127.0f);
    // 16129 is 127 squared, so each end silences one side exactly: 0 gives 0.984 and 0, 127 gives
    // 0 and 0.984, and 64 gives about 0.734 and 0.742.
    return {(16129.0f - c * c) / 16384.0f, (254.0f - c) * c / 16384.0f};
}

MixStereo::MixStereo() {
    pans_.fill(pan_pair(64.0f));
    levels_.fill(common::level_law(100.0f, 0));
}

void MixStereo::set_param(std::size_t knob, float value) {
    if (knob < 6)
        levels_[knob] = common::level_law(value, 0);
    else if (knob < 12)
        pans_[knob - 6] = pan_pair(value);
    else if (knob == 12)
        master_ = common::level_law(value, 0);
}

void MixStereo::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float left = 0.0f;
    float right = 0.0f;
    for (std::size_t i = 0; i < 6; ++i) {
        // The quarter leaves headroom while six channels add up; the factor 4 after the sum takes
        // it back.
        float v = legacy_clamp(levels_[i] * 0.25f * in[i]);
        left += v * pans_[i].left;
        right += v * pans_[i].right;
    }
    out[0] = legacy_clamp(legacy_clamp(left) * 4.0f * master_);
    out[1] = legacy_clamp(legacy_clamp(right) * 4.0f * master_);
}

KEL_FRAMES_BY_TICK(MixStereo, 6, 2)

void Pan::tick(std::span<const float> in, std::span<float> out, const Context&) {
    auto [l, r] = gains(position(in[1]));
    out[0] = legacy_clamp(in[0] * l);
    out[1] = legacy_clamp(in[0] * r);
}

KEL_FRAMES_BY_TICK(Pan, 2, 2)

void Pan::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(1, 1, amount_ * 512.0f * in[1]);
}

} // namespace rovivev::modules::mixer::stereo
