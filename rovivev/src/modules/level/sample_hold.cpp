/*
 * Each module keeps one clamped input value between samples and puts it out in the very sample
 * that takes it.
 */
#include "modules/level/sample_hold.hpp"

#include "modules/common/legacy_signal.hpp"

namespace rovivev::modules::level::sample_hold {

void SampleHold::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float clk = in[1];
    // A previous level of 0 counts as low, so a first clock already above 0 takes a value.
    if (clk > 0.0f && previous_ * clk <= 0.0f)
        held_ = common::legacy_clamp(in[0]);
    previous_ = clk;
    out[0] = held_;
}

KEL_FRAMES_BY_TICK(SampleHold, 2, 1)

void TrackHold::tick(std::span<const float> in, std::span<float> out, const Context&) {
    if (in[1] > 0.0f)
        held_ = common::legacy_clamp(in[0]);
    out[0] = held_;
}

KEL_FRAMES_BY_TICK(TrackHold, 2, 1)

} // namespace rovivev::modules::level::sample_hold
