#pragma once

// "kel/Quantizer": pitch quantizer to a scale, with a trigger on every note change.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>
#include <limits>

namespace rovivev::modules::kel::quantizer {

class Quantizer final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    std::uint32_t scale_ = 1; // "Major"
    float root_ = 0.0f;       // semitones, whole
    float transpose_ = 0.0f;  // semitones, whole
    float last_note_ = std::numeric_limits<float>::quiet_NaN();
    Pulse trig_;
};

} // namespace rovivev::modules::kel::quantizer
