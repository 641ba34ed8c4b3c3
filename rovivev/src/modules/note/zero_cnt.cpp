/*
 * Measures the samples from one rising edge to the next and keeps putting out that interval's
 * pitch until another edge comes.
 */
#include "modules/note/zero_cnt.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/note/period.hpp"

namespace rovivev::modules::note::zero_cnt {

void ZeroCnt::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    constexpr std::uint32_t most = (1u << 23) - 1;
    // Counting before the edge test makes edges n samples apart give n.
    if (counter_ < most)
        ++counter_;
    if (common::rising(in[0], previous_)) {
        period_ = counter_;
        counter_ = 0;
    }
    previous_ = in[0];
    out[0] = period_ == 0 ? 0.0f : period_pitch(period_, ctx.rate);
}

KEL_FRAMES_BY_TICK(ZeroCnt, 1, 1)

} // namespace rovivev::modules::note::zero_cnt
