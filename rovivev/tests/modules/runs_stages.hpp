#pragma once

// The legacy level stages and mixers on the runs rig: inputs that reach every
// branch of a stage (ordinary levels, both zeros, values beyond the clamp,
// infinities, NaN and subnormals, a sequence of its own for each voice and
// input, moving or held), a knob that differs from voice to voice and moves within the play.

#include "modules/runs_rig.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace runs_test {

inline float awkward(std::size_t v, std::size_t j, std::size_t t) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    static const std::array<float, 13> odd = {
        0.0f,   -0.0f,   1.5f,  -2.0f,       inf,   -inf, std::numeric_limits<float>::quiet_NaN(),
        1e-40f, -1e-41f, 0.25f, 0.99999994f, -1.0f, 1e30f};
    // Mostly a moving level, now and then one of the odd values.
    if ((t * 7 + j * 3 + v * 5) % 11 == 0)
        return odd[(t / 11 + j + v) % odd.size()];
    return 0.6f * std::sin(0.05f * static_cast<float>(t) + static_cast<float>(j + 2 * v));
}

struct StageCase {
    static constexpr std::size_t none = 99;
    const char* name;
    const char* kind;
    std::vector<std::pair<std::size_t, float>> knobs;
    // The knob that differs from voice to voice and moves on one voice, if any.
    std::size_t varied = none;
};

// The same values, each held for a while, each input for a time of its own:
// runs where some inputs or all are steady.
inline float held(std::size_t v, std::size_t j, std::size_t t) {
    return awkward(v, j, t / (97 + 41 * j) * 11);
}

// Plays the case on inputs that move and on inputs that hold.
inline void expect_same_bits(const StageCase& c) {
    SCOPED_TRACE(c.name);
    Play p;
    p.kind = c.kind;
    p.frames = 1500;
    p.setup = [&](std::size_t v, legacy_test::Rig& r) {
        for (const auto& [k, value] : c.knobs)
            r.knob(k, value);
        if (c.varied != StageCase::none)
            r.knob(c.varied, 40.0f + 25.0f * static_cast<float>(v));
    };
    p.between = [&](std::size_t run, std::size_t v, legacy_test::Rig& r) {
        if (run == 7 && v == 1 && c.varied != StageCase::none)
            r.knob(c.varied, 127.0f);
    };
    for (auto input : {awkward, held}) {
        SCOPED_TRACE(input == awkward ? "moving" : "held");
        p.input = input;
        expect_same_bits(p);
    }
}

} // namespace runs_test
