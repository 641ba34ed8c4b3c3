#pragma once

// The gate of the legacy envelopes: the "Gate"/"Trig" input, or the voice's key
// while the keyboard gate is on. A change from off to on triggers, from on to
// off releases.

#include "rovivev/context.hpp"

namespace rovivev::modules::env {

enum class Edge { none, trigger, release };

inline bool effective_gate(float input, bool keyboard, const Context& ctx) {
    return input > 0.0f || (keyboard && ctx.gate > 0.5f);
}

// Follows the gate from sample to sample.
struct GateEdge {
    bool was_on = false;

    Edge step(bool on) {
        const Edge e = on == was_on ? Edge::none : on ? Edge::trigger : Edge::release;
        was_on = on;
        return e;
    }
};

} // namespace rovivev::modules::env
