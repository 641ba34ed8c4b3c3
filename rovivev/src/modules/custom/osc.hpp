#pragma once

// Starter oscillators: a band-limited saw/pulse with triangle and sine, a
// sine, and white noise.

#include "modules/custom/memo.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::custom::osc {

class OscA final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override { phase_ = 0.0f; }

private:
    std::int32_t shape_ = 0;
    float tune_ = 0.0f; // semitones
    float fine_ = 0.0f; // cents
    float width_ = 0.5f;
    float phase_ = 0.0f;
    Exp2Memo pitch_;
};

class OscSine final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            tune_ = value;
    }
    void reset() override { phase_ = 0.0f; }

private:
    float tune_ = 0.0f;
    float phase_ = 0.0f;
    Exp2Memo pitch_;
};

class Noise final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void reset() override { state_ = start; }

private:
    static constexpr std::uint32_t start = 0x12345678u;
    std::uint32_t state_ = start;
};

// The polynomial band-limited step at phase t for a phase increment d.
float blep(float t, float d);

} // namespace rovivev::modules::custom::osc
