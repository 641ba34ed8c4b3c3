#pragma once

// The voice's keyboard and the held-key keyboard, in legacy units.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::io {

namespace keyboard {

// Pitch, gate, linear velocity, release velocity, the key alone, squared velocity.
class Keyboard final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 6; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace keyboard

namespace mono_key {

// Follows one held key chosen by priority: 0 last, 1 lowest, 2 highest.
class MonoKey final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    unsigned priority_ = 0;
};

} // namespace mono_key

} // namespace rovivev::modules::io
