#pragma once

// "kel/ShiftReg": eight-stage analogue shift register that can loop.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::kel::shift_reg {

class ShiftReg final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 8; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { random_.seed(s); }
    void set_connected(std::span<const bool> connected) override {
        in_patched_ = patched(connected, 0);
    }

private:
    std::array<float, 8> stages_{};
    std::uint32_t length_ = 8;
    std::uint32_t filled_ = 0;
    float loop_ = 0.0f; // chance that a clock recycles the loop's last stage
    XorShift random_;
    Schmitt clock_;
    Schmitt loop_gate_;
    bool in_patched_ = false;
};

} // namespace rovivev::modules::kel::shift_reg
