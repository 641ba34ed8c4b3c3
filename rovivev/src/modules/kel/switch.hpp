#pragma once

// "kel/Switch": eight-way sequential switch with crossfade, working both ways at
// once (eight inputs to one output, one input to eight outputs).

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>
#include <limits>

// `switch` is a keyword, hence the trailing underscore.
namespace rovivev::modules::kel::switch_ {

class Switch final : public module::Module {
public:
    std::size_t n_in() const override { return 12; }
    std::size_t n_out() const override { return 9; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { random_.seed(s); }
    std::size_t n_lights() const override { return levels_.size(); }
    void lights(std::span<float> out) override;

private:
    enum Mode : std::uint8_t { up, down, pendulum, random };

    void advance();

    std::array<float, 8> levels_{}; // 0 to 1 per position; also the lights
    std::uint32_t steps_ = 4;
    std::uint32_t position_ = 0;
    float fade_ = 0.0f; // seconds
    float since_clock_ = std::numeric_limits<float>::infinity();
    XorShift random_;
    std::uint8_t mode_ = up;
    bool going_down_ = false;
    bool skip_next_clock_ = true;
    Schmitt clock_;
    Schmitt reset_;
};

} // namespace rovivev::modules::kel::switch_
