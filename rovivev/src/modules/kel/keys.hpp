#pragma once

// "kel/Keys": the voice's note, or the last, lowest or highest held key, as volts.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::keys {

class Keys final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 5; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    enum Source : std::uint32_t { voice, last, low, high };

    std::uint32_t source_ = voice;
    float previous_note_ = 60.0f;
    Pulse trig_;
    bool gate_was_high_ = false;
};

} // namespace rovivev::modules::kel::keys
