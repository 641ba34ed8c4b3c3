/*
 * Declares a module that keeps one Reverser and one tone filter state per channel; within a tick
 * each reverser has to be read before it is written.
 */
#pragma once

// ReverseDelay: a stereo delay whose echoes run backwards, with feedback and
// a tone low-pass.

#include "built_in/knobs.hpp"
#include "built_in/reverser.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace reversedelay {

class ReverseDelay : public kelvane_module::Module {
public:
    explicit ReverseDelay(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

private:
    std::array<Reverser, 2> reversers_;
    std::array<float, 2> tone_state_{};
    float rate_;
    // Atomic, so that a knob can be stored while tick reads it.
    std::atomic<float> time_{0.5f}, feedback_{0.3f}, tone_{0.8f}, mix_{0.5f};
    // Starts as not connected, so L feeds both channels until connected reports R.
    built_in::RightInput right_;
};

KELVANE_MODULE_ENTRY_POINTS(ReverseDelay)

} // namespace reversedelay
