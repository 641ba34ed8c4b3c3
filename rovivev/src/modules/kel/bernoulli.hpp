/*
 * A random switch whose only state is the trigger detector, the generator and the last choice.
 */
#pragma once

// "kel/Bernoulli": sends each trigger to A or B at random.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::bernoulli {

class Bernoulli final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { random_.seed(s); }

private:
    // Chance of output B, before input 1 is added.
    float prob_ = 0.5f;
    XorShift random_;
    bool latch_ = false;
    // Kept between triggers, so a gate stays on one output.
    bool chose_b_ = false;
    Schmitt trig_;
};

} // namespace rovivev::modules::kel::bernoulli
