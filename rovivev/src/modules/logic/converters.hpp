#pragma once

// 8-bit converters between a signal and eight logic bits (b7 is the sign).

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::logic::converters {

class ADConv final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 8; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

class DAConv final : public module::Module {
public:
    std::size_t n_in() const override { return 8; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace rovivev::modules::logic::converters
