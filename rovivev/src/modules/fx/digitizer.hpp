/*
 * Declares a module with two inputs and one output whose settings and running state are plain
 * members, so an instance needs no delay memory and can be built without arguments, starting from
 * the initial values given here.
 */
#pragma once

// The legacy sample-rate and bit-depth reducer.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::fx::digitizer {

class Digitizer final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    double phase_ = 0.0;
    float rate_ = 64.0f;
    float rate_mod_ = 0.0f;
    float held_ = 0.0f;
    std::uint8_t bits_ = 11;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::digitizer
