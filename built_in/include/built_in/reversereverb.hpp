#pragma once

// ReverseReverb: a small feedback-delay-network reverb whose tail is played
// backwards, so that it swells towards each sound.

#include "built_in/knobs.hpp"
#include "built_in/reverser.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace reversereverb {

// A delay line with one index: the oldest sample is read where the newest
// goes.
struct Line {
    std::vector<float> buffer;
    std::uint32_t index = 0;

    Line(float rate, float seconds);
    float oldest() const { return buffer[index]; }
    void push(float v);
};

// A Schroeder all-pass stage.
struct Diffuser : Line {
    using Line::Line;
    float run(float x);
};

class ReverseReverb : public kelvane_module::Module {
public:
    explicit ReverseReverb(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);

private:
    std::array<std::array<Diffuser, 2>, 2> diffusers_;
    std::array<Line, 4> lines_;
    std::array<float, 4> damp_state_{};
    std::array<reversedelay::Reverser, 2> reversers_;
    float rate_;
    std::atomic<float> length_{0.8f}, decay_{3}, damp_{0.4f}, mix_{0.6f};
    built_in::RightInput right_;
};

KELVANE_MODULE_ENTRY_POINTS(ReverseReverb)

} // namespace reversereverb
