#pragma once

// "kel/Clock": beat, three ratio clocks, run and reset gates from the transport.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::clock {

class Clock final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 6; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    std::uint32_t ratio_a_ = 6; // "x2"
    std::uint32_t ratio_b_ = 8; // "x4"
    std::uint32_t ratio_c_ = 2; // "/4"
    double previous_beat_ = 0.0;
    float width_ = 0.5f;
    Pulse reset_;
    bool was_running_ = false;
};

} // namespace rovivev::modules::kel::clock
