/*
 * Draws one period of a bank at a table position, read from level 3 with its 64 partials; a bank
 * without frames gives zeros.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include <algorithm>

namespace rovivev::modules::kel::wavetables {

void picture_of(const Bank& bank, bool step, std::span<float> out, float position) {
    if (bank.frames == 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    Spot spot;
    choose_frames(spot, position, step, bank.frames);
    spot.level_a = spot.level_b = 3;
    spot.level_mix = 0.0f;
    const float n = static_cast<float>(out.size());
    // Four points sit at phases 0, 0.25, 0.5 and 0.75; phase 1 would repeat the first.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = bank.read(spot, static_cast<float>(i) / n);
}

void picture(std::size_t index, bool step, std::span<float> out, float position) {
    picture_of(built_in()[std::min<std::size_t>(index, built_in_count - 1)], step, out, position);
}

} // namespace rovivev::modules::kel::wavetables
