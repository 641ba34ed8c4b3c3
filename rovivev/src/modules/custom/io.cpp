/*
 * Rounds a pitch in octaves to twelfths: 0.3 x 12 = 3.6 becomes 4 / 12.
 */
#include "modules/custom/io.hpp"

#include <cmath>

namespace rovivev::modules::custom::io {

void NoteScaler::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = std::round(in[0] * 12.0f) / 12.0f;
}

} // namespace rovivev::modules::custom::io
