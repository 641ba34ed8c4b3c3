/*
 * Makes sixteen random step values for a sequencer panel. A fresh seed is drawn for each call;
 * type 121 gets values near the middle of the present ones, and other types get the full range
 * from 0 to 127.
 */
#include "kelplugin/editor/patch/panel_controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace kelplugin::editor::patch {

namespace {

// Moves the state on by a constant and returns a mixed copy, so repeated calls on the same state
// give a series.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A hash of the module id under keys drawn once per thread and advanced on
// every use, so two presses give different patterns.
std::uint64_t keyed_seed(std::uint32_t module) {
    thread_local std::array<std::uint64_t, 2> keys = [] {
        std::random_device device;
        return std::array<std::uint64_t, 2>{(std::uint64_t{device()} << 32) | device(),
                                            (std::uint64_t{device()} << 32) | device()};
    }();
    ++keys[0];
    std::uint64_t state = keys[0] ^ (keys[1] * 0x9e3779b97f4a7c15ULL) ^ module;
    return splitmix(state);
}

constexpr std::uint8_t note_sequencer = 121;

} // namespace

std::vector<float> random_steps(std::uint8_t type, std::uint32_t module,
                                std::span<const float> current) {
    std::uint64_t state = keyed_seed(module);
    std::vector<float> out;
    if (type == note_sequencer) {
        float lo = 127.0f, hi = 0.0f;
        for (float v : current.first(std::min<std::size_t>(current.size(), 16))) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (current.empty())
            lo = hi = 64.0f;
        // The window is 25 values wide around the midpoint: steps from 60 to 72 give 66, so 54 to
        // 78. The limit of 103 keeps the top at 127. No steps at all count as 64, giving 52 to 76.
        const float base = std::clamp(std::round((lo + hi) / 2.0f) - 12.0f, 0.0f, 103.0f);
        for (int i = 0; i < 16; ++i)
            out.push_back(base + static_cast<float>(splitmix(state) % 25));
    } else {
        for (int i = 0; i < 16; ++i)
            out.push_back(static_cast<float>(splitmix(state) % 128));
    }
    return out;
}

} // namespace kelplugin::editor::patch
