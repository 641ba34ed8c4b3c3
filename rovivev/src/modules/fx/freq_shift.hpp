#pragma once

// The legacy frequency shifter, in 24-bit fixed point: an all-pass Hilbert
// pair and a quadrature oscillator give a down-shifted and an up-shifted copy.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::fx::freq_shift {

// The 24-bit sine approximation of the oscillator: sin(pi/2 * t / 2^23).
std::int64_t sine(std::int64_t t);

class FreqShift final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    // The oscillator step of the last tick, and the two phases.
    std::int64_t step() const { return step_; }
    std::int64_t phase_a() const { return phase_a_; }
    std::int64_t phase_b() const { return phase_b_; }

private:
    // The last two values of one all-pass section, newest first.
    struct Delayed {
        std::int64_t v1 = 0;
        std::int64_t v2 = 0;
        void push(std::int64_t v) {
            v2 = v1;
            v1 = v;
        }
    };

    std::int64_t shift_ = 0;
    std::int64_t shift_mod_ = 0;
    std::int64_t range_ = 2;
    std::array<Delayed, 4> chain1_{};
    std::array<Delayed, 4> chain2_{};
    std::int64_t previous_ = 0;
    std::int64_t phase_a_ = 0;
    std::int64_t phase_b_ = std::int64_t{1} << 22;
    std::int64_t step_ = 0;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::freq_shift
