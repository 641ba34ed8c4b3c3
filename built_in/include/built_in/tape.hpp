#pragma once

// Tape: a stereo tape echo with three heads at one, two and three times the
// delay time, gliding tape speed, random wow and flutter per channel, a tone
// low-pass and a saturating record head.

#include "built_in/knobs.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace tape {

// A slow random modulator: a sine whose rate and depth glide to new random
// targets now and then.
struct Wobble {
    float low, high;
    float phase;
    float rate_now, rate_target;
    float depth_now, depth_target;
    float interval;
    std::uint32_t wait;
    float glide;
    std::uint32_t seed;

    // A displacement in seconds whose rate of change is at most 1.
    float tick(float rate);
    float draw();
};

class Tape : public kelvane_module::Module {
public:
    explicit Tape(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

private:
    // Feedback, Wow, Flutter, drive gain, tone coefficient, Mix.
    enum { feedback, wow, flutter, drive, tone, mix, smooth_count };

    struct Channel {
        std::vector<float> tape;
        Wobble wow, flutter;
        float tone_lp1 = 0, tone_lp2 = 0, low_cut = 0;
    };

    float read(const std::vector<float>& tape, double delay) const;
    float channel(Channel& c, float x, const std::array<float, 3>& gains, float wet_gain, float fb);
    float tone_coefficient(float knob) const;

    float rate_;
    std::array<Channel, 2> channels_;
    std::uint32_t write_index_ = 0;
    std::array<double, 3> heads_;
    double glide_;
    std::atomic<float> time_target_{0.3f};
    std::array<std::atomic<float>, 3> gain_targets_{1.0f, 0.0f, 0.0f};
    std::array<std::atomic<float>, smooth_count> targets_;
    std::array<float, 3> gains_{1, 0, 0};
    std::array<float, smooth_count> smoothed_{};
    float smoothing_, low_cut_coef_;
    bool jump_ = true;
    built_in::RightInput right_;
};

KELVANE_MODULE_ENTRY_POINTS(Tape)

} // namespace tape
