#pragma once

// What the kel audio oscillators share: the phase increment from pitch, tuning
// and linear through-zero FM, and the rising zero crossing of the sync input.

#include "modules/kel/conventions.hpp"

#include <optional>

namespace rovivev::modules::kel {

struct OscPitch {
    Tuning tuning;   // knobs 0..2
    float fm = 1.0f; // knob 3: depth of the FM input

    // Knobs 0 Tune, 1 Fine, 2 KBT and 3 FM; false for any other knob.
    bool set(std::size_t knob, float value) {
        if (knob != 3)
            return tuning.set(knob, value);
        fm = value;
        return true;
    }

    // Cycles per sample, limited to +-0.45 so that at most one wrap falls in a sample.
    float increment(float volts, float fm_in, const Context& ctx) const {
        // The key is added before the knobs here, unlike in Tuning::volts; float
        // sums depend on their order.
        const float key = tuning.kbt ? key_volts(ctx) : 0.0f;
        const float hz =
            c4_hz * std::exp2(volts + key + tuning.tune / 12.0f + tuning.fine / 1200.0f);
        return numeric::clamp((fm * fm_in / 5.0f + 1.0f) * hz * ctx.dt, -0.45f, 0.45f);
    }
};

// Remembers the sync input; a rise through 0 V gives its time within the sample
// (0 at the previous sample, 1 at this one).
struct SyncInput {
    float last = 0.0f;

    std::optional<float> step(float now) {
        const float before = last;
        last = now;
        if (before <= 0.0f && now > 0.0f)
            return numeric::clamp(before / (before - now), 0.0f, 1.0f); // -inf before: 0

        return std::nullopt;
    }
};

// One discontinuity inside a sample: `d` is the part of the sample interval after
// it, `step` the jump of the value and `slope` the change of its slope per sample.
struct Event {
    float d = 0.0f;
    float step = 0.0f;
    float slope = 0.0f;
};

// Up to 8 events of one output for the current sample; more are dropped.
struct EventList {
    static constexpr std::size_t capacity = 8;
    std::array<Event, capacity> items{};
    std::size_t count = 0;

    void add(float d, float step, float slope) {
        if (count < capacity)
            items[count++] = {d, step, slope};
    }

    // Smooths the jumps and corners over the previous and the current value
    // (two-point polyBLEP for steps, polyBLAMP for slope changes).
    void correct(float& prev, float& cur) const {
        for (std::size_t i = 0; i < count; ++i) {
            const Event& e = items[i];
            const float a = 1.0f - e.d;
            cur += e.slope * a * a * a / 6.0f - e.step * a * a / 2.0f;
            prev += e.slope * e.d * e.d * e.d / 6.0f + e.step * e.d * e.d / 2.0f;
        }
    }
};

} // namespace rovivev::modules::kel
