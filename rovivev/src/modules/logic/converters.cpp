/*
 * Both directions use steps of 1/512 and two's complement, so a whole number of steps from -128 to
 * 127 survives the round trip.
 */
#include "modules/logic/converters.hpp"

#include "modules/common/level_law.hpp"

#include <cmath>
#include <cstdint>

namespace rovivev::modules::logic::converters {

void ADConv::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // Rounds down, then limits: 0.125 gives 64, only bit 6 high, and -1/512 gives -1, all bits
    // high.
    auto v = static_cast<std::int8_t>(numeric::clamp(std::floor(512.0f * in[0]), -128.0f, 127.0f));
    auto bits = static_cast<std::uint8_t>(v);
    for (unsigned i = 0; i < 8; ++i)
        out[i] = common::logic(((bits >> i) & 1u) != 0);
}

KEL_FRAMES_BY_TICK(ADConv, 1, 8)

void DAConv::tick(std::span<const float> in, std::span<float> out, const Context&) {
    unsigned bits = 0;
    for (unsigned i = 0; i < 8; ++i)
        bits |= (in[i] > 0.0f ? 1u : 0u) << i;
    // The signed cast makes bit 7 count as -128.
    out[0] = static_cast<float>(static_cast<std::int8_t>(bits)) / 512.0f;
}

KEL_FRAMES_BY_TICK(DAConv, 8, 1)

} // namespace rovivev::modules::logic::converters
