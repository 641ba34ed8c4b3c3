#pragma once

// Legacy logic without timing: inverters, logic gates and comparators. An
// input is high above 0; an output is 0.25 when high.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::logic {

// Two inverters: high when the input is 0 or below.
class Invert final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

namespace gate {

// The gate types: AND, NAND, OR, NOR, XOR, XNOR.
bool gate(std::uint8_t type, bool a, bool b);

// Two gates: in1, in2 -> out1 by mode 0; in3, in4 -> out2 by mode 1.
class Gate final : public module::Module {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_mode(std::size_t mode, std::uint8_t value) override;

private:
    std::uint8_t type1_ = 0;
    std::uint8_t type2_ = 0;
};

} // namespace gate

namespace compare {

// High while "In" is at least the "Level" knob's value.
class CompLev final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float level_ = 0.0f;
};

// High while "A" is at least "B".
class CompSig final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace compare

} // namespace rovivev::modules::logic
