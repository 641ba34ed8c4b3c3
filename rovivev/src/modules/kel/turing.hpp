/*
 * Holds a 16-bit pattern of which the low length_ bits form the loop; seed() replaces both the
 * random sequence and the pattern.
 */
#pragma once

// "kel/Turing": looping random shift register.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::turing {

class Turing final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override;

private:
    std::uint32_t length_ = 8;
    // Threshold for the random draw at each clock; a draw below it inverts the returning bit.
    float change_ = 0.1f;
    float range_ = 2.0f;
    XorShift random_;
    // Not zero, since an empty register would stay empty until a flip.
    std::uint16_t register_ = 0x5a3c;
    Schmitt clock_;
};

} // namespace rovivev::modules::kel::turing
