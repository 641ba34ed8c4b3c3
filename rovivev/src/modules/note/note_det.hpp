/*
 * Holds the state of one key between key events and copies it to three outputs at each tick, with
 * no audio input.
 */
#pragma once

// The legacy note detector: a gate and the velocities of one key.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::note::note_det {

class NoteDet final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void key_event(std::uint8_t key, bool on, float velocity) override;

private:
    // A press replaces the first velocity and a release the second, so each keeps its last value
    // through the other kind of event.
    float velocity_ = 0.0f;
    float release_velocity_ = 0.0f;
    std::uint8_t note_ = 64;
    bool gate_ = false;
};

} // namespace rovivev::modules::note::note_det
