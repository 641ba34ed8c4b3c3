#pragma once

// The segment engine behind "EnvAHD", "EnvADDSR" and "EnvMulti": N segments,
// each with a target level, a time knob, a shape and a hold flag. A trigger
// starts segment 0; a release jumps to the release segment when the kind asks
// for it; a held segment stays until the gate changes.

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/gate.hpp"
#include "rovivev/context.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace rovivev::modules::env::seg_env {

// Output types: Env before the 0.25 scale is level * 2 * A * AM + L_s * C + B,
// where L_s is the sustain segment's target.
struct OutRow {
    float a, b, c;
};
inline constexpr std::array<OutRow, 8> out_rows = {{
    {0.5f, 0.0f, 0.0f},
    {-0.5f, 1.0f, 0.0f},
    {0.5f, -1.0f, 0.0f},
    {-0.5f, 0.0f, 0.0f},
    {0.5f, 0.0f, -1.0f},
    {-0.5f, 0.0f, 1.0f},
    {1.0f, -1.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f},
}};

struct Segment {
    double target = 0.0; // 0..1
    float time = 0.0f;   // time knob 0..127
    std::uint8_t shape = 0;
    bool hold = false;
};

template <std::size_t N> struct SegEnv {
    static_assert(N >= 2);
    static constexpr std::size_t none = N; // no segment prepared yet

    bool jump_on_release = false;
    std::size_t release_segment = N - 1;
    std::size_t prepared_segment = none;
    std::array<Segment, N> segments{};
    double start_level = 0.0;
    std::size_t sustain_segment = N - 1;
    unsigned out_type = 0;
    struct Factors {
        double a = 0.0, m = 1.0, d = 1.0;
    };
    std::array<Factors, N> factors{};
    std::size_t current = N - 1;
    double phase = 0.0;
    double segment_start = 0.0;
    double level = 0.0;
    float prepared_rate = 0.0f; // 0: recompute at the next tick
    bool linear = false;
    bool reset_on_trigger = false;
    bool keyboard_gate = true;
    GateEdge gate;

    void set_shape(std::size_t i, float v) {
        segments[i].shape = static_cast<std::uint8_t>(std::min(common::selector(v), 3u));
    }

    void reset() {
        gate.was_on = false;
        prepared_segment = current = N - 1;
        phase = 1.0;
        level = segment_start = segments[N - 1].target;
    }

    // One sample; returns Env.
    float tick(float gate_in, float am, const Context& ctx) {
        if (!(prepared_rate == ctx.rate))
            prepare(ctx.rate);

        switch (gate.step(effective_gate(gate_in, keyboard_gate, ctx))) {
        case Edge::trigger:
            if (reset_on_trigger)
                level = start_level;
            current = 0;
            break;
        case Edge::release:
            if (jump_on_release)
                current = std::min(release_segment, N - 1);
            break;
        case Edge::none:
            break;
        }

        if (prepared_segment != current) {
            prepared_segment = current;
            phase = 0.0;
            segment_start = level;
        }
        const Factors& f = factors[current];
        const double unclamped = std::max(f.m * phase + f.a, 0.0);
        phase = std::min(unclamped, 1.0);
        const double target = segments[current].target;
        if (!linear && target < segment_start)
            level = f.d * (level - target) + target;
        else
            level = phase * (target - segment_start) + segment_start;
        if (unclamped >= 1.0 && !segments[current].hold)
            current = std::min(current, N - 2) + 1;

        const OutRow row = out_rows[std::min(out_type, 7u)];
        const double gain = common::legacy_clamp(am * 4.0f * row.a);
        const double sustain = segments[std::min(sustain_segment, N - 1)].target;
        return common::legacy_clamp(
            static_cast<float>(0.25 * (level * 2.0 * gain + (sustain * row.c + row.b))));
    }

private:
    void prepare(float rate) {
        for (std::size_t i = 0; i < N; ++i) {
            const double n = common::knob_samples(segments[i].time, rate);
            const common::Curve c = common::curve(segments[i].shape, n);
            factors[i] = {c.a, c.m, common::decay_factor(n)};
        }
        prepared_rate = rate;
    }
};

} // namespace rovivev::modules::env::seg_env
