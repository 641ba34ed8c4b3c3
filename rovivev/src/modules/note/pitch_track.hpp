#pragma once

// The legacy pitch tracker: a gate from the input level and the pitch of the
// period between positive peaks, in 24-bit fixed point.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::note::pitch_track {

// Knob 0 "Thresh"; outputs Period, Pitch, Gate.
class PitchTrack final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    void prepare(float rate);

    std::int64_t threshold_ = 20 << 14;
    common::Follower level_{0.0f, 40.0f};
    std::int64_t low_pass_ = 8216835;  // at 96 kHz
    std::int64_t high_pass_ = 8382021; // at 96 kHz
    std::int64_t low_state_ = 0;
    std::int64_t high_state_ = 0;
    common::Follower positive_{0.0f, 31.0f};
    common::Follower negative_{0.0f, 31.0f};
    float prepared_rate_ = 0.0f;
    std::uint32_t counter_ = 0;
    std::uint32_t period_ = 0;
    bool gate_ = false;
    bool comparator_ = false;
};

} // namespace rovivev::modules::note::pitch_track
