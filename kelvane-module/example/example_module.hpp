#pragma once

// A small module made with the SDK: a gain with a mute switch, on a panel of
// its own with a level light and a mute light.

#include "kelvane_module/module.hpp"
#include "kelvane_module/panel.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace example {

class Gain : public kelvane_module::Module {
public:
    // The level light falls by 60 dB in about a second.
    explicit Gain(float sample_rate)
        : fall_(std::exp(std::log(0.001f) / std::max(sample_rate, 1.0f))) {}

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

    // Knob, switch and lights above, the jacks below; sizes in panel units.
    static std::optional<kelvane_module::panel::Panel> panel() {
        kelvane_module::panel::Panel p(255, 105, true);
        p.knob(0, 44, 42, 26).label("Gain");
        p.selector(1, 118, 40, 44).label("Mute");
        p.light(0, {"#6dd68e"}, 180, 38, 8);
        p.text("Level", true, 180, 56, 7.5f);
        p.light(1, {"#ed4c3c"}, 214, 38, 8);
        p.text("Muted", true, 214, 56, 7.5f);
        p.line(8, 72, 247, 72);
        p.input(0, 26, 92).label("In");
        p.output(0, 229, 92).label("Out");
        return p;
    }

    void tick(std::span<const float> in, std::span<float> out) {
        out[0] = mute_.load(std::memory_order_relaxed)
                     ? 0.0f
                     : in[0] * gain_.load(std::memory_order_relaxed);
        level_ = std::max(level_ * fall_, std::fabs(out[0]));
    }

    // On the audio thread, like tick: the output level against 5 V full
    // scale over 48 dB, and whether the module is muted.
    std::uint32_t lights(std::span<float> out) {
        if (out.size() >= 2) {
            const float db = 20.0f * std::log10(level_ / 5.0f + 1e-9f);
            out[0] = std::clamp((db + 48.0f) / 48.0f, 0.0f, 1.0f);
            out[1] = mute_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
        }
        return 2;
    }

    void set_param(std::uint32_t index, float value) {
        if (index == 0)
            gain_.store(value, std::memory_order_relaxed);
        else if (index == 1)
            mute_.store(value >= 0.5f, std::memory_order_relaxed);
    }

    void reset() { level_ = 0; }

private:
    std::atomic<float> gain_{1};
    std::atomic<bool> mute_{false};
    float level_ = 0;
    float fall_;
};

} // namespace example
