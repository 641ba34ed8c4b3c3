#pragma once

// Legacy counters clocked by rising edges, reset while "Rst" is high.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::logic::counters {

// One of eight outputs high, stepping on each clock.
class E8Counter final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 8; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;

private:
    float previous_ = 0.0f;
    std::uint8_t count_ = 0;
};

// The lowest eight bits of a clock count.
class BinCounter final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 8; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;

private:
    std::uint32_t count_ = 0;
    float previous_ = 0.0f;
};

} // namespace rovivev::modules::logic::counters
