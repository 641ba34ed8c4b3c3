/*
 * Follows one chosen key: its events set the gate and one of two velocities, and other keys are
 * ignored.
 */
#include "modules/note/note_det.hpp"

#include "modules/common/level_law.hpp"

#include <cmath>

namespace rovivev::modules::note::note_det {

void NoteDet::set_param(std::size_t knob, float value) {
    if (knob == 0)
        note_ = static_cast<std::uint8_t>(numeric::clamp(std::round(value), 0.0f, 127.0f));
}

void NoteDet::key_event(std::uint8_t key, bool on, float velocity) {
    if (key != note_)
        return;
    gate_ = on;
    // Scaled to 127 steps, then to 1/512 units: velocity 0.5 rounds 63.5 up to 64 and gives 0.125,
    // and 1 gives about 0.248.
    float w = std::round(numeric::clamp(velocity, 0.0f, 1.0f) * 127.0f) / 512.0f;
    if (on)
        velocity_ = w;
    else
        release_velocity_ = w;
}

void NoteDet::tick(std::span<const float>, std::span<float> out, const Context&) {
    out[0] = common::logic(gate_);
    out[1] = velocity_;
    out[2] = release_velocity_;
}

KEL_FRAMES_BY_TICK(NoteDet, 0, 3)

} // namespace rovivev::modules::note::note_det
