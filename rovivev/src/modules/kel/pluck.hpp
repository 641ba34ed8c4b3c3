#pragma once

// "kel/Pluck": plucked string, a noise burst into a tuned, damped loop.

#include "modules/kel/conventions.hpp"
#include "modules/kel/delay_line.hpp"
#include "rovivev/module.hpp"

#include <cstdint>
#include <limits>

namespace rovivev::modules::kel::pluck {

class Pluck final : public module::Module {
public:
    // A line for one period at 20 Hz; throws std::bad_alloc without memory.
    explicit Pluck(const Context& ctx);

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { random_.seed(s); }

private:
    void retune(float f);

    DelayLine line_;
    Tuning tuning_;
    float decay_ = 2.0f;
    float damping_ = 0.4f;
    float tone_coef_;
    float burst_left_ = 0.0f; // samples
    float burst_ = 0.0f;      // the burst's low-passed noise
    float loop_lp_ = 0.0f;
    float dc_out_ = 0.0f;
    float dc_in_ = 0.0f;
    float cached_freq_ = std::numeric_limits<float>::quiet_NaN();
    float cached_damping_ = 0.0f;
    float cached_decay_ = 0.0f;
    float loop_coef_ = 0.0f;
    float dc_pole_ = 0.99f;
    float loop_gain_ = 0.0f;
    float loop_delay_ = 2.0f; // samples
    XorShift random_;
    float rate_;
    bool kb_ = true;
    Schmitt trig_;
    KeyGate key_;
};

} // namespace rovivev::modules::kel::pluck
