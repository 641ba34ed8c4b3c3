/*
 * Moves a phase through its cycle and turns it into a wave value. Waves 0..3 follow from the phase
 * alone; waves 4..7 draw a random number as the phase crosses a step, and 5 and 7 glide towards
 * it. Phase, generator and smoother carry over between samples, so tick must run once per sample,
 * in order.
 */
#include "modules/lfo/core.hpp"

#include "modules/common/sine.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovivev::modules::lfo {

namespace {

// Random steps per cycle of waves 4..7.
unsigned steps_per_cycle(unsigned wave) {
    return wave >= 6 ? 2 : 1;
}

} // namespace

float basic_wave(unsigned wave, double p) {
    switch (wave) {
    case 0:
        return static_cast<float>(-common::cosine_of_turns(p));
    case 1:
        return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case 2:
        return static_cast<float>(p < 0.5 ? -2.0 * p : 2.0 - 2.0 * p);
    default:
        return p < 0.5 ? -1.0f : 1.0f;
    }
}

OutRow out_row(unsigned out_type) {
    static constexpr std::array<OutRow, 6> rows = {{
        {0.5f, 0.5f},
        {0.5f, -0.5f},
        {-0.5f, 0.5f},
        {-0.5f, -0.5f},
        {0.0f, 1.0f},
        {0.0f, -1.0f},
    }};
    return out_type < rows.size() ? rows[out_type] : OutRow{0.0f, 1.0f};
}

float Core::draw() {
    random_state = lcg.next(random_state);
    return static_cast<float>(common::signed24(random_state)) * 0x1p-23f;
}

float Core::target(unsigned wave) const {
    if (wave >= 6)
        return random_value >= 0.0f ? -1.0f : 1.0f;
    return random_value;
}

void Core::begin(float f, unsigned wave, bool locked, const Context& ctx) {
    const bool random = wave >= 4;
    if (!locked) {
        phase = (static_cast<double>(draw()) + 1.0) * 0.5;
        if (random)
            for (int i = 0; i < 24; ++i)
                blend_draw();
    } else {
        // With f = 1, rate 48000 and sample 72000, e is 1.5: the phase starts at 0.5, and wave 6,
        // with two steps a cycle, has had 3 draws.
        const double e = static_cast<double>(ctx.sample_count) * static_cast<double>(f) / ctx.rate;
        phase = e - std::floor(e);
        if (random) {
            // The draws of every step so far, as if the generator had started at 0;
            // only the last 24 still show in the value.
            const auto n = numeric::sat_cast<std::uint64_t>(std::floor(e * steps_per_cycle(wave)));
            const std::uint64_t shown = std::min<std::uint64_t>(n, 24);
            // Each blend halves what was there before, so after 24 of them an older value weighs
            // 2^-24. Jumping over those draws bounds the work however late the start.
            random_state = lcg.jump(0, n - shown);
            random_value = 0.0f;
            for (std::uint64_t i = 0; i < shown; ++i)
                blend_draw();
        }
    }
    smooth_y = target(wave);
    smooth_v = 0.0f;
}

float Core::tick(float f, unsigned wave, bool locked, const Context& ctx) {
    // Has to come before old is read, because begin replaces the phase.
    begin_pending(f, wave, locked, ctx);
    const double old = phase;
    const double q = move(f, wave, locked, ctx);
    if (wave < 4)
        return basic_wave(wave, phase);

    const unsigned s = steps_per_cycle(wave);
    // q is not yet wrapped, so the end of a cycle counts as a crossing: 0.98 to 1.03 takes the
    // floor from 0 to 1.
    if (std::floor(q * s) > std::floor(old * s))
        blend_draw();
    const float t = target(wave);
    if (wave == 4 || wave == 6)
        return t;

    // At the cap of 1, smooth_v becomes t - y and the next sample lands on t; a larger x would
    // overshoot.
    const float x = std::min(f * 16.0f * ctx.dt, 1.0f);
    const float y = x * smooth_v + smooth_y;
    smooth_v = (t - y - (2.0f - x) * smooth_v) * x + smooth_v;
    smooth_y = y;
    return y;
}

} // namespace rovivev::modules::lfo
