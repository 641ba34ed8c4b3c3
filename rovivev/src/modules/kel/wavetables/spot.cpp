/*
 * Picks the levels and frames that Bank::read blends, and how much of each. The two functions fill
 * separate fields of Spot, so their order does not matter.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::wavetables {

void choose_levels(Spot& spot, float inc) {
    // The top partial of level l, 512 >> l, stays within half the sample rate while f is at most
    // l, hence the ceil below. An inc of 0.015 gives f = 3.94, level 4 and a mix of 0.80 towards
    // level 5.
    const float f = std::log2(std::max(std::fabs(inc) * 1024.0f, 1e-9f));
    // Written with a negation so that NaN also takes level 0.
    if (!(f > -1.0f)) {
        spot.level_a = spot.level_b = 0;
        spot.level_mix = 0.0f;
        return;
    }
    const float c = std::max(std::ceil(f), 0.0f);
    const auto level = numeric::sat_cast<std::size_t>(c);
    spot.level_a = std::min<std::size_t>(level, 9);
    spot.level_b = std::min<std::size_t>(level, 8) + 1;
    spot.level_mix = numeric::clamp((f - (c - 1.0f) - 0.7f) / 0.3f, 0.0f, 1.0f);
}

void choose_frames(Spot& spot, float position, bool step, std::size_t frames) {
    const std::size_t last = frames == 0 ? 0 : frames - 1;
    const float q = numeric::clamp(position, 0.0f, 1.0f) * static_cast<float>(last);
    if (step) {
        spot.frame_a = spot.frame_b = std::min(numeric::sat_round<std::size_t>(q), last);
        spot.frame_mix = 0.0f;
        return;
    }
    // Position 0.5 in 32 frames gives q = 15.5: frames 15 and 16, mixed evenly.
    spot.frame_a = std::min(numeric::sat_cast<std::size_t>(std::floor(q)), last);
    spot.frame_b = std::min(spot.frame_a + 1, last);
    spot.frame_mix = q - static_cast<float>(spot.frame_a);
}

} // namespace rovivev::modules::kel::wavetables
