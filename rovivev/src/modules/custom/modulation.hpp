#pragma once

// Starter LFO and sample-and-hold.

#include "modules/custom/memo.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::custom::modulation {

class LfoA final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    // Keeps the held value and the generator.
    void reset() override { phase_ = 0.0f; }

private:
    float rate_ = 1.0f; // hertz
    std::int32_t shape_ = 0;
    float phase_ = 0.0f;
    float held_ = 0.0f;
    std::uint32_t random_ = 0x9e3779b9u;
    Exp2Memo speed_;
};

class SampleHold final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void reset() override { held_ = prev_trig_ = 0.0f; }

private:
    float held_ = 0.0f;
    float prev_trig_ = 0.0f;
};

} // namespace rovivev::modules::custom::modulation
