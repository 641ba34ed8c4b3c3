#pragma once

// Function: a rise/fall function generator. A trigger rises to the top and
// falls to the level In asks for; between triggers it slews towards In; with
// Cycle on it loops.

#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <atomic>
#include <cstdint>
#include <span>

namespace function {

class Function : public kelvane_module::Module {
public:
    explicit Function(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();

private:
    enum Stage : std::uint8_t { rising = 0, falling = 1, following = 2 };

    void start_pulse(double rise, double fall);

    double dt_;
    // Knob values, stored by set_param from any thread.
    std::atomic<float> rise_{0.1f};
    std::atomic<float> fall_{0.5f};
    std::atomic<float> shape_{0.0f};
    std::atomic<float> level_{10.0f};
    std::atomic<bool> cycle_{false};

    double value_ = 0.0;
    std::uint32_t pulse_ = 0;
    Stage stage_ = following;
    bool trig_high_ = false;
    bool cycle_high_ = false;
};

KELVANE_MODULE_ENTRY_POINTS(Function)

} // namespace function
