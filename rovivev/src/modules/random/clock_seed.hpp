#pragma once

// How the clocked random kinds ("RndTrig", "RndClkA", "RndClkB") start their
// generator: from the graph's seeds, or in mode 1 from fixed states so that
// every voice with the same first seed plays the same sequence.

#include "modules/random/fixed24.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace rovivev::modules::random {

struct ClockSeed {
    bool has_first = false;
    std::uint32_t first = 0;
    std::uint32_t current = 0;
    bool seed_patched = false; // a cable into the "Seed" input

    void seed(std::uint32_t s) {
        if (!has_first) {
            first = s;
            has_first = true;
        }
        current = s;
    }

    // Notes whether a cable goes into the "Seed" input at `seed_in`.
    void set_connected(std::span<const bool> connected, std::size_t seed_in) {
        seed_patched = connected.size() > seed_in && connected[seed_in];
    }

    // The generator state at the first sample and after a change of mode.
    std::int64_t start_state(bool locked) const {
        return locked ? 0 : static_cast<std::int64_t>(static_cast<std::int32_t>(current) >> 8);
    }

    // The generator state after a rising "Rst".
    std::int64_t reset_state(bool locked, float seed_input) const {
        if (seed_patched)
            return to_fix(seed_input);
        const std::uint32_t s = locked ? (has_first ? first : 0) : current;
        return std::int64_t{static_cast<std::int8_t>(s & 0xFF)} * (1 << 16);
    }
};

// Starts a clocked random walk (at the first sample and after a change of
// mode): the generator from its start state; a locked start also clears the
// walk's filter.
inline void start_walk(const ClockSeed& seeds, bool locked, std::int64_t& state,
                       std::int64_t& filter) {
    state = seeds.start_state(locked);
    if (locked)
        filter = 0;
}

} // namespace rovivev::modules::random
