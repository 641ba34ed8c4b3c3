#pragma once

// PitchDelay: a stereo delay whose echoes are pitch-shifted inside the line
// by two crossfading read taps, so that each repeat climbs or falls by the
// set interval.

#include "built_in/knobs.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace pitchdelay {

class PitchDelay : public kelvane_module::Module {
public:
    explicit PitchDelay(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

    // The value d samples behind the newest sample of a channel (0 or 1).
    float read(std::size_t channel, float d) const;

private:
    std::array<std::vector<float>, 2> buffers_;
    std::uint32_t write_index_ = 0;
    std::array<float, 2> tone_state_{};
    float rate_;
    float phase_ = 0;
    float smoothed_delay_;
    std::atomic<float> time_{0.35f}, feedback_{0.5f}, pitch_{7}, fine_{0}, tone_{0.7f}, mix_{0.5f};
    built_in::RightInput right_;
};

KELVANE_MODULE_ENTRY_POINTS(PitchDelay)

} // namespace pitchdelay
