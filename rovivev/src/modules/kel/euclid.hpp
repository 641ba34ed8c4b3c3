/*
 * Holds the pattern settings and the playing position of the Euclidean sequencer, whose hits are
 * computed on the fly rather than stored.
 */
#pragma once

// "kel/Euclid": Euclidean rhythm of up to 32 steps.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::euclid {

class Euclid final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    std::uint32_t steps_ = 16;
    std::uint32_t pulses_ = 4;
    std::uint32_t rotate_ = 0;
    std::uint32_t step_ = 0;
    // The step the next clock edge plays, wrapped only then; step_ is the one sounding now, so a
    // reset alone leaves it unchanged.
    std::uint32_t counter_ = 0;
    Pulse eoc_;
    Schmitt clock_;
    Schmitt reset_;
};

} // namespace rovivev::modules::kel::euclid
