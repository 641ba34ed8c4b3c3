/*
 * Builds a reverb and plays it backwards. Each side passes two all-pass diffusers into a network
 * of four delay lines, whose damped outputs are mixed and fed back; a reverser per side then turns
 * pairs of them round. tick reads all four lines before it pushes to them. The reversed sound
 * stays outside the reverb loop.
 */
#include "built_in/reversereverb.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"

#include <algorithm>
#include <cmath>

namespace reversereverb {

namespace {

using kelvane_module::Param;

} // namespace

// At least one sample, or push would write outside an empty buffer. At 48 kHz, 0.0297 s gives
// 1425.
Line::Line(float rate, float seconds)
    : buffer(std::max<std::size_t>(1, built_in::dsp::to_unsigned(std::floor(seconds * rate))),
             0.0f) {}

void Line::push(float v) {
    // index marks the slot written longest ago, so the buffer's size is the delay.
    buffer[index] = v;
    index = index + 1 == buffer.size() ? 0 : index + 1;
}

// An all-pass: an impulse of 1 comes out as -0.6, one delay later as 1 - 0.6 * 0.6 = 0.64, then
// 0.384. This smears sound in time but keeps the level of every frequency. The oldest sample must
// be read before push overwrites it.
float Diffuser::run(float x) {
    const float d = oldest();
    const float v = x + 0.6f * d;
    push(v);
    return d - 0.6f * v;
}

ReverseReverb::ReverseReverb(float sample_rate)
    : diffusers_{{{Diffuser(sample_rate, 0.00477f), Diffuser(sample_rate, 0.00173f)},
                  {Diffuser(sample_rate, 0.00477f), Diffuser(sample_rate, 0.00173f)}}},
      lines_{Line(sample_rate, 0.0297f), Line(sample_rate, 0.0371f), Line(sample_rate, 0.0411f),
             Line(sample_rate, 0.0437f)},
      reversers_{reversedelay::Reverser(sample_rate), reversedelay::Reverser(sample_rate)},
      rate_(sample_rate) {}

kelvane_module::Spec ReverseReverb::spec() {
    return kelvane_module::Spec("native/ReverseReverb")
        .category("fx")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .output("L")
        .output("R")
        .param(built_in::exp_knob("Length", 0.1f, 2, 0.8f, "s"))
        .param(built_in::exp_knob("Decay", 0.3f, 10, 3, "s"))
        .param(Param("Damp", 0, 1, 0.4f))
        .param(Param("Mix", 0, 1, 0.6f));
}

void ReverseReverb::set_param(std::uint32_t index, float value) {
    using built_in::dsp::knob;
    float v = 0;
    if (index == 0 && knob(value, 0.1f, 2, v))
        length_.store(v, std::memory_order_relaxed);
    else if (index == 1 && knob(value, 0.3f, 10, v))
        decay_.store(v, std::memory_order_relaxed);
    else if (index == 2 && knob(value, 0, 1, v))
        damp_.store(v, std::memory_order_relaxed);
    else if (index == 3 && knob(value, 0, 1, v))
        mix_.store(v, std::memory_order_relaxed);
}

void ReverseReverb::reset() {
    for (auto& pair : diffusers_)
        for (Diffuser& d : pair)
            std::fill(d.buffer.begin(), d.buffer.end(), 0.0f);
    for (Line& l : lines_)
        std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
    for (auto& r : reversers_)
        r.clear();
    damp_state_ = {};
}

void ReverseReverb::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
}

void ReverseReverb::tick(std::span<const float> in, std::span<float> out) {
    const auto [l, r] = right_.read(in);
    const std::uint32_t wanted =
        built_in::dsp::to_unsigned(std::floor(length_.load(std::memory_order_relaxed) * rate_));
    const float yl = diffusers_[0][1].run(diffusers_[0][0].run(l));
    const float yr = diffusers_[1][1].run(diffusers_[1][0].run(r));

    // c = 1 leaves the lines undamped; full Damp gives 0.1, so some signal still passes.
    const float c = 1 - 0.9f * std::clamp(damp_.load(std::memory_order_relaxed), 0.0f, 1.0f);
    std::array<float, 4> s;
    for (std::size_t k = 0; k < 4; ++k) {
        damp_state_[k] =
            built_in::dsp::flush(damp_state_[k] + (lines_[k].oldest() - damp_state_[k]) * c);
        s[k] = damp_state_[k];
    }
    const float decay = std::max(decay_.load(std::memory_order_relaxed), 0.1f);
    // The gain that loses 60 dB in decay seconds whatever the line's length: 1425 samples at 48
    // kHz and 3 s give about 0.934.
    auto g = [&](std::size_t k) {
        return std::pow(10.0f, -3 * float(lines_[k].buffer.size()) / (rate_ * decay));
    };
    lines_[0].push(g(0) * (s[0] + s[1] + s[2] + s[3]) / 2 + yl);
    lines_[1].push(g(1) * (s[0] - s[1] + s[2] - s[3]) / 2 + yr);
    lines_[2].push(g(2) * (s[0] + s[1] - s[2] - s[3]) / 2 + yl);
    lines_[3].push(g(3) * (s[0] - s[1] - s[2] + s[3]) / 2 + yr);

    const float mix = mix_.load(std::memory_order_relaxed);
    // Read first, as a window that starts now begins at the newest sample already written.
    const float left = reversers_[0].read(wanted);
    reversers_[0].write(0.6f * (s[0] + s[2]));
    out[0] = l * (1 - mix) + mix * left;
    const float right = reversers_[1].read(wanted);
    reversers_[1].write(0.6f * (s[1] + s[3]));
    out[1] = r * (1 - mix) + mix * right;
}

} // namespace reversereverb
