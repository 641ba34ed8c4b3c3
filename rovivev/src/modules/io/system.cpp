/*
 * Writes the player's controllers, scaled to the legacy high level, and the fixed patch status to
 * the outputs.
 */
#include "modules/io/system.hpp"

#include "modules/common/level_law.hpp"

namespace rovivev::modules::io::system {

constexpr float high = common::legacy_high;

void Device::tick(std::span<const float>, std::span<float> out, const Context& ctx) {
    out[0] = high * ctx.wheel;
    out[1] = high * ctx.pressure;
    out[2] = high * ctx.expression;
    // Sustain is a switch, so it becomes a logic level instead of a scaled one.
    out[3] = common::logic(ctx.sustain);
    out[4] = high * ctx.bend;
    out[5] = high * ctx.cc96;
    out[6] = high * ctx.cc97;
}

KEL_FRAMES_BY_TICK(Device, 0, 7)

void Status::tick(std::span<const float>, std::span<float> out, const Context&) {
    out[0] = high;
    out[1] = high;
    out[2] = 0.0f;
}

KEL_FRAMES_BY_TICK(Status, 0, 3)

} // namespace rovivev::modules::io::system
