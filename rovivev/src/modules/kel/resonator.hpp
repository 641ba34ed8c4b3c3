/*
 * Sums a bank of two-state filters that share one input and one strike. Their coefficients are
 * recomputed in tick when the pitch differs from the cached one, and a knob change forces this by
 * clearing the cache.
 */
#pragma once

// "kel/Resonator": eight tuned band-pass modes, struck by a gate or the key, or
// excited by audio.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace rovivev::modules::kel::resonator {

class Resonator final : public module::Module {
public:
    static constexpr std::size_t modes = 8;

    explicit Resonator(float rate) : rate_(rate) {}

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    void tune_modes(float pitch);

    std::array<float, modes> g_{};
    std::array<float, modes> k_{};
    // Zero marks a silent mode, which tick skips, leaving its state as it was.
    std::array<float, modes> gain_{};
    std::array<float, modes> ic1_{};
    std::array<float, modes> ic2_{};
    std::uint32_t model_ = 0;
    Tuning tuning_;
    float decay_ = 1.5f;
    float damping_ = 0.4f;
    float bright_ = 0.5f;
    // NaN equals nothing, so the first tick always tunes.
    float cached_pitch_ = std::numeric_limits<float>::quiet_NaN();
    float rate_;
    bool kb_ = true;
    Schmitt strike_;
    KeyGate key_;
};

} // namespace rovivev::modules::kel::resonator
