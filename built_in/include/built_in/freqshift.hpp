#pragma once

// FreqShift: a stereo frequency shifter. Each channel is split into two
// parts 90 degrees apart and mixed with a quadrature oscillator; a third
// splitter gives the mono sum's two sidebands on Up and Down.

#include "built_in/knobs.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

namespace freqshift {

// Two lanes of eight second-order all-pass sections; lane B runs one sample
// late, so that inside the design band it lags lane A by 90 degrees.
class Hilbert {
public:
    // Gives (lane A, lane B).
    std::pair<double, double> run(double x, const std::array<double, 16>& c);
    void clear() { *this = Hilbert(); }

private:
    struct Section {
        double u1 = 0, u2 = 0, y1 = 0, y2 = 0;
        double run(double u, double c);
    };
    std::array<Section, 8> a_{};
    std::array<Section, 8> b_{};
    double previous_ = 0;
};

class FreqShift : public kelvane_module::Module {
public:
    explicit FreqShift(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

    const std::array<double, 16>& coefficients() const { return coefs_; }

private:
    float channel(Hilbert& split, float x, double sin, double cos, float& loop, float& last);

    std::array<double, 16> coefs_;
    std::atomic<std::uint32_t> range_{1};
    std::atomic<float> shift_{0.5f};
    std::atomic<float> spread_{0};
    std::atomic<float> feedback_target_{0};
    std::atomic<float> mix_target_{1};
    built_in::RightInput right_;
    float feedback_ = 0;
    float mix_ = 1;
    Hilbert left_split_, right_split_, mono_split_;
    double phase_a_ = 0, phase_b_ = 0;
    float last_left_ = 0, last_right_ = 0;
    float loop_left_ = 0, loop_right_ = 0;
    float rate_;
    float max_shift_;
    float smoothing_;
    float dc_pole_;
};

KELVANE_MODULE_ENTRY_POINTS(FreqShift)

} // namespace freqshift
