#pragma once

// The player's controllers and the patch status, in legacy units.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::io::system {

class Device final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 7; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

// Patch active, variation active, voice number: always 0.25, 0.25 and 0.
class Status final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace rovivev::modules::io::system
