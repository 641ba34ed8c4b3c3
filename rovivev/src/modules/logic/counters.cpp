/*
 * Each tick looks for a clock edge, stores the clock level, applies the reset and then writes the
 * outputs. Because the reset comes after the count, it wins over an edge in the same tick.
 */
#include "modules/logic/counters.hpp"

#include "modules/common/level_law.hpp"

namespace rovivev::modules::logic::counters {

using common::logic;

void E8Counter::tick(std::span<const float> in, std::span<float> out, const Context&) {
    if (common::rising(in[0], previous_))
        count_ = static_cast<std::uint8_t>((count_ + 1) % 8);
    previous_ = in[0];
    if (in[1] > 0.0f)
        count_ = 0;
    for (unsigned n = 0; n < 8; ++n)
        out[n] = logic(count_ == n);
}

KEL_FRAMES_BY_TICK(E8Counter, 2, 8)

void BinCounter::tick(std::span<const float> in, std::span<float> out, const Context&) {
    constexpr std::uint32_t most = (1u << 23) - 1;
    // The count stops at its limit instead of wrapping, which leaves all eight outputs high until
    // a reset.
    if (common::rising(in[0], previous_) && count_ < most)
        ++count_;
    previous_ = in[0];
    if (in[1] > 0.0f)
        count_ = 0;
    for (unsigned i = 0; i < 8; ++i)
        out[i] = logic(((count_ >> i) & 1u) != 0);
}

KEL_FRAMES_BY_TICK(BinCounter, 2, 8)

} // namespace rovivev::modules::logic::counters
