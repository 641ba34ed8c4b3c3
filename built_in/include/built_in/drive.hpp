#pragma once

// Drive: stereo waveshaping distortion at twice the sample rate, with four
// antiderivative-smoothed curves, bias, makeup gain from a table built once,
// a tilt tone control, level and mix.

#include "built_in/knobs.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace drive {

enum Curve : std::uint32_t { tube = 0, tape = 1, diode = 2, fuzz = 3 };

// The half-band coefficients c0..c7 of the oversampling filters.
const std::array<double, 8>& coefficients();

// The makeup gains of 4 curves × 41 drive steps (dB) × 9 bias steps, entry
// (curve × 41 + drive) × 9 + bias step; makeup() builds it once per process.
std::array<float, 1476> build_makeup_table();

// The makeup gain of `curve` at `drive_db` with the bias offset (bias / 5),
// looked up in the table that the first call builds.
double makeup(std::uint32_t curve, double drive_db, double offset);

// The antiderivative cache of one curve on one channel.
struct Lane {
    std::uint32_t curve = 0;
    double threshold = 0;
    double antiderivative = 0;
    bool valid = false;

    // The curve's mean over x0..x1 (its value at their midpoint when they
    // nearly meet).
    double step(std::uint32_t t, double h, double x0, double x1);
};

// First-order all-pass sections in a row.
struct Chain {
    std::array<double, 4> c{};
    std::array<double, 4> x1{};
    std::array<double, 4> y1{};

    double run(double x);
    void clear();
};

// What the smoothed knobs work out to.
struct Derived {
    std::uint32_t curve = 0, prev_curve = 0;
    double makeup = 1, prev_makeup = 0, fade = 0;
    double gain = 1, offset = 0, threshold = 0, rest = 0;
    float tilt_low = 1, tilt_high = 1, level_gain = 1, mix_now = 1, tapeness = 0;
};

struct Side {
    std::array<Lane, 2> lanes{};
    Chain up_a, up_b, down_a, down_b, dry;
    double last = 0;
    float dc_in = 0, dc_out = 0, tape_lp = 0, tone_lp = 0;

    Side();
    float run(float x, const Derived& d, float dc_pole, float tape_cut, float tone_cut);
    void clear(const Derived& d);
};

class Drive : public kelvane_module::Module {
public:
    explicit Drive(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

private:
    struct Smoothed {
        float value, target;
        bool step(float coefficient);
    };

    void work_out();
    void take_type();

    // Stored by set_param, taken by tick.
    std::atomic<std::uint32_t> type_target_{0};
    std::atomic<float> drive_target_{12}, bias_target_{0}, tone_target_{0}, level_target_{0},
        mix_target_{1};
    built_in::RightInput right_;

    std::uint32_t type_ = 0, prev_type_ = 0;
    Smoothed drive_{12, 12}, bias_{0, 0}, tone_{0, 0}, level_{0, 0}, mix_{1, 1}, tape_{0, 0};
    Derived d_;
    std::array<Side, 2> sides_;
    float countdown_ = 0;
    float step_, smoothing_, dc_pole_, tape_cut_, tone_cut_;
    bool dirty_ = false;
};

KELVANE_MODULE_ENTRY_POINTS(Drive)

} // namespace drive
