#pragma once

// Doppler: the input on a moving pair of sound sources, heard by two ears.
// Each path is delayed by its travel time at 343 m/s, levelled by distance
// and dulled by air; the source passes by, circles or stands where a knob
// puts it.

#include "built_in/knobs.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace doppler {

class Doppler : public kelvane_module::Module {
public:
    explicit Doppler(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

    const std::array<float, 4>& path_delays() const { return path_delay_; }

private:
    enum Mode : std::uint32_t { pass = 0, orbit = 1, manual = 2 };

    // The knobs as one tick sees them.
    struct Knobs {
        std::uint32_t mode;
        float speed, distance, range, position, width, ears, air, fade;
        bool repeat;
    };
    Knobs knobs() const;
    void settle(const Knobs& k);
    void restart(const Knobs& k);

    std::array<std::vector<float>, 2> buffers_;
    std::uint32_t write_index_ = 0;
    std::array<float, 4> path_time_{};
    std::array<float, 4> path_delay_{1, 1, 1, 1};
    std::array<float, 4> path_lowpass_{};
    float rate_;
    float top_; // the longest delay, N - 4
    std::atomic<std::uint32_t> mode_{pass};
    std::array<std::atomic<float>, 8> values_{30.0f, 5.0f, 60.0f, 0.0f, 3.0f, 0.5f, 0.5f, 1.0f};
    std::atomic<bool> repeat_{true};
    built_in::RightInput right_;
    float track_x_ = -60;
    float angle_;
    float smoothing_;
    bool repeating_ = true; // the repeat value tick saw last
    bool stopped_ = false;
    bool trig_high_ = false;
};

KELVANE_MODULE_ENTRY_POINTS(Doppler)

} // namespace doppler
