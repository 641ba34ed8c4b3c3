#pragma once

// Rotary: a rotating-speaker cabinet. The mono sum is driven, split at
// 800 Hz, and a horn (highs) and a drum (lows) turn before two microphones;
// each rotor is heard through a moving delay with its level and, for the
// horn, its highs falling as it turns away.

#include "built_in/knobs.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rotary {

struct Rotor {
    std::vector<float> buffer;
    std::array<float, 2> speeds;     // turns per second, Slow and Fast
    std::array<float, 2> ramp_times; // seconds up and down, times Ramp
    std::array<float, 2> ramp_coefs{};
    std::uint32_t write_index = 0;
    float radius;
    float direction;
    float angle = 0;
    float speed;

    Rotor(float rate, float radius, float direction, std::array<float, 2> speeds,
          std::array<float, 2> ramp_times);
    void set_ramp(float ramp, float rate);
    void write(float v);
    // The sample the microphone at angle m hears now, and how much the rotor
    // faces it (1 towards, 0 away).
    std::pair<float, float> heard(float m, float rate) const;
};

class Rotary : public kelvane_module::Module {
public:
    explicit Rotary(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

    const Rotor& horn() const { return horn_; }
    const Rotor& drum() const { return drum_; }

private:
    struct Svf {
        float ic1 = 0, ic2 = 0;
        // Gives (low, band).
        std::pair<float, float> run(float x, float a1, float a2, float a3);
    };

    float microphone(float m, float& horn_lp, float dry, float horn_gain, float drum_gain,
                     float mix);

    Rotor horn_, drum_;
    std::atomic<std::uint32_t> speed_choice_{0};
    std::atomic<float> ramp_target_{1};
    std::array<std::atomic<float>, 4> targets_{0.5f, 0.7f, 0.2f, 1.0f};
    std::atomic<bool> fast_connected_{false};
    built_in::RightInput right_;
    bool jump_ = true;
    float ramp_ = 1;
    std::array<float, 4> smoothed_{0.5f, 0.7f, 0.2f, 1.0f};
    std::array<Svf, 2> low_svf_{};
    Svf high_svf_{};
    float horn_lp_left_ = 0, horn_lp_right_ = 0;
    float rate_;
    float smoothing_, dc_ = 0, dc_coef_, a1_, a2_, a3_, horn_cut_;
    bool fast_high_ = false;
};

KELVANE_MODULE_ENTRY_POINTS(Rotary)

} // namespace rotary
