/*
 * Plays a stereo signal back in reversed pieces, with feedback. For each channel tick reads the
 * reverser, low-passes the result, writes it back with the input and blends it with the dry
 * signal. What is fed back gets reversed again, so repeats alternate between backwards and
 * forwards.
 */
#include "built_in/reversedelay.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"
#include "built_in/tone.hpp"

#include <cmath>

namespace reversedelay {

namespace {

using kelvane_module::Param;

} // namespace

ReverseDelay::ReverseDelay(float sample_rate)
    : reversers_{Reverser(sample_rate), Reverser(sample_rate)}, rate_(sample_rate) {}

kelvane_module::Spec ReverseDelay::spec() {
    return kelvane_module::Spec("native/ReverseDelay")
        .category("fx")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .output("L")
        .output("R")
        .output("Wet L")
        .output("Wet R")
        .param(built_in::exp_knob("Time", 0.05f, 2, 0.5f, "s"))
        .param(Param("Feedback", 0, 0.95f, 0.3f))
        .param(Param("Tone", 0, 1, 0.8f))
        .param(Param("Mix", 0, 1, 0.5f));
}

// index counts the parameters in spec's order; a value that knob rejects leaves the stored one
// alone.
void ReverseDelay::set_param(std::uint32_t index, float value) {
    using built_in::dsp::knob;
    float v = 0;
    if (index == 0 && knob(value, 0.05f, 2, v))
        time_.store(v, std::memory_order_relaxed);
    else if (index == 1 && knob(value, 0, 0.95f, v))
        feedback_.store(v, std::memory_order_relaxed);
    else if (index == 2 && knob(value, 0, 1, v))
        tone_.store(v, std::memory_order_relaxed);
    else if (index == 3 && knob(value, 0, 1, v))
        mix_.store(v, std::memory_order_relaxed);
}

// The reversers' window positions survive, so pieces carry on in their old rhythm over silence.
void ReverseDelay::reset() {
    for (Reverser& r : reversers_)
        r.clear();
    tone_state_ = {};
}

void ReverseDelay::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
}

void ReverseDelay::tick(std::span<const float> in, std::span<float> out) {
    const auto [l, r] = right_.read(in);
    // 0.5 s at 48 kHz asks for 24000 samples. The reversers take up a new length when a window
    // restarts, so turning Time does not cut into a running piece.
    const std::uint32_t wanted =
        built_in::dsp::to_unsigned(std::floor(time_.load(std::memory_order_relaxed) * rate_));
    const float h = built_in::dsp::tone_coefficient(tone_.load(std::memory_order_relaxed), rate_);
    const float feedback = feedback_.load(std::memory_order_relaxed);
    const float mix = mix_.load(std::memory_order_relaxed);
    const float dry[2] = {l, r};
    for (std::size_t c = 0; c < 2; ++c) {
        // Read before write: a window starts at the newest sample already held, so this tick's
        // input is not heard in the wet signal yet.
        const float v = reversers_[c].read(wanted);
        tone_state_[c] = built_in::dsp::flush(tone_state_[c] + (v - tone_state_[c]) * h);
        const float wet = tone_state_[c];
        reversers_[c].write(built_in::dsp::feed_back(feedback, wet, dry[c]));
        out[c] = dry[c] * (1 - mix) + wet * mix;
        out[c + 2] = wet;
    }
}

} // namespace reversedelay
