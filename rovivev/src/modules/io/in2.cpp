/*
 * Turns the source knob of the audio input kinds into a channel group and holds the knob handling
 * they share.
 */
#include "modules/io/in2.hpp"

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovivev::modules::io {

template <std::size_t N> void AudioIn<N>::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        source_ = source_of(value);
        break;
    case 1:
        on_ = value >= 0.5f;
        break;
    case 2:
        // Pad 0, 1, 2, 3: x2, x1, x0.5, x0.25.
        pad_ = std::exp2(1.0f - value);
        break;
    default:
        break;
    }
}

// The body of set_param is visible only here, so each width in use needs its own instantiation to
// link.
template class AudioIn<2>;
template class AudioIn<4>;

namespace in2 {

unsigned In2::source_of(float value) const {
    return std::min(numeric::sat_cast<unsigned>(value), 3u);
}

std::size_t In2::first_channel() const {
    constexpr std::array<std::size_t, 4> first = {16, 18, 12, 14};
    return first[std::min(source_, 3u)];
}

unsigned In4::source_of(float value) const {
    // NaN fails the comparison and selects source 1.
    return value < 1.0f ? 0u : 1u;
}

} // namespace in2

unsigned fx_in::FxIn::source_of(float value) const {
    // Needs no upper limit, because first_channel looks only at the lowest bit.
    return numeric::sat_cast<unsigned>(value);
}

} // namespace rovivev::modules::io
