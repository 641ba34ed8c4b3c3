/*
 * Delays a stereo signal and shifts the pitch of its echoes. tick reads each channel's ring buffer
 * through two drifting taps, cross-fades and low-passes them, and writes the result back with the
 * input, so fed-back sound is shifted again. Reads come before the write, and write_index_, shared
 * by both channels, moves on last.
 */
#include "built_in/pitchdelay.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"
#include "built_in/tone.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pitchdelay {

namespace {

using kelvane_module::Param;
using kelvane_module::Scaling;

} // namespace

// Room for the longest delay of 2 s plus the 0.05 s a tap may drift; the 8 extra samples serve the
// interpolation's neighbours.
PitchDelay::PitchDelay(float sample_rate)
    : rate_(sample_rate), smoothed_delay_(0.35f * sample_rate) {
    const std::size_t n =
        std::size_t(built_in::dsp::to_unsigned(std::floor(2.05 * double(sample_rate)))) + 8;
    for (auto& b : buffers_)
        b.assign(n, 0.0f);
}

kelvane_module::Spec PitchDelay::spec() {
    Param pitch("Pitch", -24, 24, 7);
    pitch.unit("st");
    pitch.scaling = Scaling::enumeration;
    return kelvane_module::Spec("native/PitchDelay")
        .category("fx")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .input("Pitch")
        .output("L")
        .output("R")
        .output("Wet L")
        .output("Wet R")
        .param(built_in::exp_knob("Time", 0.02f, 2, 0.35f, "s"))
        .param(Param("Feedback", 0, 0.95f, 0.5f))
        .param(pitch)
        .param(Param("Fine", -100, 100, 0).unit("ct"))
        .param(Param("Tone", 0, 1, 0.7f))
        .param(Param("Mix", 0, 1, 0.5f));
}

// Indexes follow the order of the parameters in spec. If knob turns a value down, no later branch
// matches, so the old setting stays.
void PitchDelay::set_param(std::uint32_t index, float value) {
    using built_in::dsp::knob;
    float v = 0;
    if (index == 0 && knob(value, 0.02f, 2, v))
        time_.store(v, std::memory_order_relaxed);
    else if (index == 1 && knob(value, 0, 0.95f, v))
        feedback_.store(v, std::memory_order_relaxed);
    else if (index == 2 && knob(value, -24, 24, v))
        pitch_.store(std::round(v), std::memory_order_relaxed);
    else if (index == 3 && knob(value, -100, 100, v))
        fine_.store(v, std::memory_order_relaxed);
    else if (index == 4 && knob(value, 0, 1, v))
        tone_.store(v, std::memory_order_relaxed);
    else if (index == 5 && knob(value, 0, 1, v))
        mix_.store(v, std::memory_order_relaxed);
}

void PitchDelay::reset() {
    for (auto& b : buffers_)
        std::fill(b.begin(), b.end(), 0.0f);
    tone_state_ = {};
    phase_ = 0;
    // Starts at the target, so no glide is heard after a reset.
    smoothed_delay_ = time_.load(std::memory_order_relaxed) * rate_;
}

void PitchDelay::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
}

float PitchDelay::read(std::size_t channel, float d) const {
    const std::vector<float>& buf = buffers_.at(channel);
    const auto n = static_cast<std::int64_t>(buf.size());
    // With d = 0 this is the latest sample, one behind write_index_. fmod keeps the sign, hence
    // the correction: for n = 100, write_index_ = 10 and d = 20.25, -11.25 becomes 88.75, between
    // slots 88 and 89.
    float pos = std::fmod(float(write_index_) - 1 - d, float(n));
    if (pos < 0)
        pos += float(n);
    const float fl = std::floor(pos);
    const std::int64_t i = built_in::dsp::to_unsigned(fl);
    auto at = [&](std::int64_t k) { return buf[std::size_t(((k % n) + n) % n)]; };
    return built_in::dsp::catmull_rom(at(i - 1), at(i), at(i + 1), at(i + 2), pos - fl);
}

void PitchDelay::tick(std::span<const float> in, std::span<float> out) {
    const auto [l, r] = right_.read(in);
    const float pitch_in = std::isfinite(in[2]) ? in[2] : 0.0f;
    // Fine is in hundredths of a semitone, and 1.0 at the Pitch input is an octave. The clamp
    // keeps ratio between 1/16 and 16.
    const float semitones = std::clamp(fine_.load(std::memory_order_relaxed) / 100 +
                                           pitch_.load(std::memory_order_relaxed) + 12 * pitch_in,
                                       -48.0f, 48.0f);
    const float ratio = std::exp2(semitones / 12);

    // Moves 1/2000 of the way per sample whatever the rate: a time constant of about 42 ms at 48
    // kHz.
    smoothed_delay_ += (rate_ * time_.load(std::memory_order_relaxed) - smoothed_delay_) * 0.0005f;
    float w = std::min(smoothed_delay_, 0.05f * rate_);
    if (std::isnan(w))
        w = smoothed_delay_;
    w = std::max(w, 16.0f);

    // A tap plays at speed ratio when its delay changes by 1 - ratio per sample. An octave up, the
    // delay shrinks by one sample per sample, so the tap covers two.
    phase_ = std::fmod(phase_ + (1 - ratio) / w, 1.0f);
    if (phase_ < 0)
        phase_ += 1;
    const float phase2 = phase_ + 0.5f - std::floor(phase_ + 0.5f);
    const float h = built_in::dsp::tone_coefficient(tone_.load(std::memory_order_relaxed), rate_);

    const float d1 = smoothed_delay_ + w * phase_;
    const float d2 = smoothed_delay_ + w * phase2;
    // The taps are half a cycle apart, so their squared sines add up to 1, and a tap is silent
    // when its phase wraps and its delay jumps by w.
    const float w1 = std::sin(std::numbers::pi_v<float> * phase_);
    const float w2 = std::sin(std::numbers::pi_v<float> * phase2);
    const float feedback = feedback_.load(std::memory_order_relaxed);
    const float mix = mix_.load(std::memory_order_relaxed);
    const float dry[2] = {l, r};
    for (std::size_t c = 0; c < 2; ++c) {
        const float wet = w1 * w1 * read(c, d1) + w2 * w2 * read(c, d2);
        tone_state_[c] = built_in::dsp::flush(tone_state_[c] + (wet - tone_state_[c]) * h);
        const float wet_now = tone_state_[c];
        buffers_[c][write_index_] = built_in::dsp::feed_back(feedback, wet_now, dry[c]);
        out[c] = wet_now * mix + dry[c] * (1 - mix);
        out[c + 2] = wet_now;
    }
    write_index_ = static_cast<std::uint32_t>((write_index_ + 1) % buffers_[0].size());
}

} // namespace pitchdelay
