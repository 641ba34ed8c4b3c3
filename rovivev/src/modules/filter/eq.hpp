#pragma once

// The legacy equalisers: a peaking band (EqPeak), low and high shelves
// (Eq2Band) and both together (Eq3Band), built from two section types.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cmath>

namespace rovivev::modules::filter::eq {

// The excess gain G of a gain knob: 0.28125 dB a step around 0 dB at 64,
// exactly +18 dB at 127. The band's gain is 1 + G.
float excess_gain(float knob);

// One peaking band; coefficients follow centre, bandwidth, gain and rate.
struct Peak {
    float cached_centre = NAN;
    float cached_bw = 0.0f;
    float cached_gain = 0.0f;
    float cached_rate = 0.0f;
    float centre = 0.0f; // Hz
    float bw = 1.4142135f;
    float gain = 0.0f; // G
    float cf = 0.0f;
    float cb = 0.0f;
    float cg = 0.0f;
    float lp = 0.0f;
    float bp = 0.0f;
    float prev = 0.0f;

    float tick(float x, float rate);
};

// A first-order low shelf followed by a first-order high shelf.
struct Shelves {
    float p_lo = 0.0f;
    float p_hi = 0.0f;
    float f_lo = 80.0f; // Hz
    float f_hi = 12000.0f;
    float g_lo = 0.0f;
    float g_hi = 0.0f;
    float cached_f_lo = NAN;
    float cached_f_hi = 0.0f;
    float cached_g_lo = 0.0f;
    float cached_g_hi = 0.0f;
    float cached_rate = 0.0f;
    float s_lo = 0.0f;
    float s_hi = 0.0f;

    float tick(float x, float rate);
};

// Shelf corners by choice value 0, 1, 2.
float low_corner(float choice);
float high_corner(float choice);

class EqPeak final : public module::Module {
public:
    EqPeak() { peak.centre = 470.5097f; }
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

    Peak peak;

private:
    float level_ = 127.0f;
    bool on_ = true;
};

class Eq2Band final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

    Shelves shelves;

private:
    float level_ = 127.0f;
    bool on_ = true;
};

class Eq3Band final : public module::Module {
public:
    Eq3Band() { peak.centre = 2475.1489f; }
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

    Shelves shelves;
    Peak peak;

private:
    float level_ = 127.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::filter::eq
