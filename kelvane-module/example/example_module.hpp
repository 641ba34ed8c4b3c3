#pragma once

// A small module made with the SDK: a gain with a mute switch.

#include "kelvane_module/module.hpp"

#include <atomic>

namespace example {

class Gain : public kelvane_module::Module {
public:
    explicit Gain(float /*sample_rate*/) {}

    static kelvane_module::Spec spec() {
        using kelvane_module::Param;
        return kelvane_module::Spec("native/Gain")
            .vendor("Example")
            .category("level")
            .input_as("In", kelvane_module::Signal::audio)
            .output("Out")
            .param(Param("Gain", 0, 2, 1))
            .param(Param::choice("Mute", {"Off", "On"}, 0));
    }

    void tick(std::span<const float> in, std::span<float> out) {
        out[0] = mute_.load(std::memory_order_relaxed)
                     ? 0.0f
                     : in[0] * gain_.load(std::memory_order_relaxed);
    }

    void set_param(std::uint32_t index, float value) {
        if (index == 0)
            gain_.store(value, std::memory_order_relaxed);
        else if (index == 1)
            mute_.store(value >= 0.5f, std::memory_order_relaxed);
    }

    void reset() {}

private:
    std::atomic<float> gain_{1};
    std::atomic<bool> mute_{false};
};

} // namespace example
