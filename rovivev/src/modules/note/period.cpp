#include "modules/note/period.hpp"

#include "modules/common/legacy_signal.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::note {

float period_pitch(std::uint32_t period, float rate) {
    // The period at a 96 kHz reference, split into octave and 8 bits of mantissa.
    const double e = static_cast<double>(period) * 96000.0 / static_cast<double>(rate);
    const double j = std::floor(std::log2(e));
    const double b = std::clamp(std::floor((e / std::exp2(j) - 1.0) * 256.0), 0.0, 255.0);
    const double f = std::floor(
        std::round((0.1395401954650879 - 0.75 * std::log2(1.0 + b / 256.0)) * 0x1p23) / 16.0);
    return common::legacy_clamp(static_cast<float>(((j - 8.0) * -393216.0 + f) * 0x1p-23));
}

} // namespace rovivev::modules::note
