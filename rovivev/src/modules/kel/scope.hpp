/*
 * Declares the oscilloscope and the state that carries a capture from tick to tick. Separate
 * capture and display arrays let the lights be read while a new trace is only half filled.
 */
#pragma once

// "kel/Scope": two-channel oscilloscope. Its inputs pass through; each finished
// capture of 96 points per channel reaches the editor as 192 light values.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::kel::scope {

class Scope final : public module::Module {
public:
    static constexpr std::size_t points = 96;

    explicit Scope(float rate);

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    // A cable change shows when the next capture finishes, not at once.
    void set_connected(std::span<const bool> connected) override {
        a_patched_ = patched(connected, 0);
        b_patched_ = patched(connected, 1);
    }
    // The first 96 values belong to A, the rest to B.
    std::size_t n_lights() const override { return 2 * points; }
    void lights(std::span<float> out) override;

private:
    void finish();

    std::array<float, points> capture_a_{};
    std::array<float, points> capture_b_{};
    // These have no initial value here; the constructor fills them with NaN so that nothing shows
    // before the first capture.
    std::array<float, points> display_a_;
    std::array<float, points> display_b_;
    // Volts that map to 1.0 in the trace.
    float range_a_ = 5.0f;
    float range_b_ = 5.0f;
    // The next slot to fill; below points whenever a capture is under way.
    std::uint32_t count_ = 0;
    float time_ = 0.01f;
    float accumulator_ = 0.0f;
    // Ticks spent waiting for a trigger, set back to 0 when a capture starts.
    std::uint64_t waited_ = 0;
    float rate_;
    bool a_patched_ = false;
    bool b_patched_ = false;
    bool trigger_on_a_ = true;
    bool capturing_ = false;
    Schmitt trigger_;
};

} // namespace rovivev::modules::kel::scope
