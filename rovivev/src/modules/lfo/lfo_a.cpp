#include "modules/lfo/lfo_a.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/sine.hpp"
#include "modules/lfo/rate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace rovivev::modules::lfo::lfo_a {

void LfoA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float d = rate_mod_steps(keyboard_, ctx.pitch, rate_mod_, in[1], in[0]);
    const float f = modulated_frequency(range_, rate_, ctx.tempo, d);
    const float v = core_.tick(f, std::min<unsigned>(wave_, 5), locked_, ctx);
    out[0] = on_ ? out_stage(out_type_, v) : 0.0f;
}

void LfoA::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                       const module::Frames& frames, const Context& ctx) {
    // The sine wave in passes: the phases one after the other, then their
    // cosines side by side.
    constexpr std::size_t max = module::Frames::max;
    const unsigned wave = std::min<unsigned>(wave_, 5);
    Context c = ctx;
    std::array<double, max> t, y;
    std::array<float, max> v;
    float last_d = std::numeric_limits<float>::quiet_NaN(), f = 0.0f;
    for (std::size_t begin = 0; begin < frames.count; begin += max) {
        const std::size_t n = std::min(frames.count - begin, max);
        for (std::size_t i = 0; i < n; ++i) {
            c.gate = frames.gates[begin + i];
            c.pitch = frames.pitches[begin + i];
            c.sample_count = ctx.sample_count + begin + i;
            const float d =
                rate_mod_steps(keyboard_, c.pitch, rate_mod_, in[1][begin + i], in[0][begin + i]);
            // Kept while the modulation stays (NaN never matches).
            if (!(d == last_d)) {
                f = modulated_frequency(range_, rate_, c.tempo, d);
                last_d = d;
            }
            if (wave == 0) {
                core_.move(f, wave, locked_, c);
                t[i] = 2.0 * std::numbers::pi * core_.phase;
            } else {
                v[i] = core_.tick(f, wave, locked_, c);
            }
        }
        if (wave == 0) {
            for (std::size_t i = 0; i < n; ++i)
                y[i] = common::sine_reduced(t[i], 1);
            for (std::size_t i = 0; i < n; ++i)
                v[i] = static_cast<float>(
                    -(std::fabs(t[i]) <= common::sine_reach ? y[i] : std::cos(t[i])));
        }
        for (std::size_t i = 0; i < n; ++i)
            out[0][begin + i] = on_ ? out_stage(out_type_, v[i]) : 0.0f;
    }
}

void LfoA::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        locked_ = common::switched_on(value);
        break;
    case 2:
        keyboard_ = keyboard_knob(value);
        break;
    case 3:
        rate_mod_ = value;
        break;
    case 4:
        wave_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 5:
        on_ = common::switched_on(value);
        break;
    case 6:
        out_type_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 7:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    default:
        break;
    }
}

void LfoA::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report_rate_moves(range_, rate_, in[0], mod_curve(rate_mod_) * in[1], true, report);
}

} // namespace rovivev::modules::lfo::lfo_a
