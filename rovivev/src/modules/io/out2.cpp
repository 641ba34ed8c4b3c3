/*
 * Stores the destination, on switch and pad set by the knobs, and gives the first output channel
 * of each destination.
 */
#include "modules/io/out2.hpp"

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::io::out2 {

void AudioOutput::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // Beyond the last destination would write outside the frame.
        dest_ = std::min(numeric::sat_cast<unsigned>(value), last_destination());
        break;
    case 1:
        on_ = value >= 0.5f;
        break;
    case 2:
        // The knob counts in powers of two: 0 leaves the level alone, -1 halves it and 1 doubles
        // it.
        pad_ = std::exp2(value);
        break;
    default:
        break;
    }
}

std::size_t Out2::first_channel() const {
    constexpr std::size_t first[] = {0, 2, 8, 10, 12, 14};
    return first[dest_];
}

std::size_t Out4::first_channel() const {
    constexpr std::size_t first[] = {0, 8, 12};
    return first[dest_];
}

} // namespace rovivev::modules::io::out2
