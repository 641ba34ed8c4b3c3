/*
 * Imitates a tape echo with three playback heads. tick glides settings and head positions,
 * advances the shared write position and runs channel for each side, which reads the active heads
 * at a wobbling delay, filters their sum and records it with the input through a saturating curve.
 * Two randomly steered oscillators per side, wow and flutter, supply the wobble. set_param stores
 * targets in atomics, and tick jumps straight to them after a reset.
 */
#include "built_in/tape.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tape {

namespace {

using kelvane_module::Param;

constexpr float two_pi = 2 * std::numbers::pi_v<float>;
// tanh(0.15), the recording curve's output for silence; change it together with the 0.15 in
// channel.
constexpr float bias_point = 0.14888504f;

// One row per choice of Heads, one column per head: choice 3, "1+2", is {1, 1, 0}.
constexpr float head_rows[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                   {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};

// Stops a NaN from living on in filters and tape, and cuts tails off before they become slow
// denormal numbers.
float settle(float v) {
    return std::isfinite(v) && std::fabs(v) > 1e-20f ? v : 0.0f;
}

// A generator in the state its row gives: rate, depth, wait (times the
// interval), phase and seed.
Wobble wobble(float low, float high, float interval, float glide_seconds, float rate, float phase,
              float rate_hz, float depth, float wait, std::uint32_t seed) {
    // Rate and depth go in twice, as current value and as target, so they hold until wait runs out
    // and new ones are drawn.
    return Wobble{low,
                  high,
                  phase,
                  rate_hz,
                  rate_hz,
                  depth,
                  depth,
                  interval,
                  built_in::dsp::to_unsigned(wait * interval),
                  static_cast<float>(built_in::dsp::glide_coefficient(glide_seconds, rate)),
                  seed};
}

} // namespace

// A xorshift generator: a seed of 0 would stay 0, so seeds must not be zero. The top 24 bits fit a
// float exactly, giving 0 to just below 1.
float Wobble::draw() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return float(seed >> 8) * 0x1p-24f;
}

float Wobble::tick(float rate) {
    if (wait > 0) {
        --wait;
    } else {
        const float u1 = draw(), u2 = draw(), u3 = draw();
        // New targets are a rate between low and high, a depth from 0.75 to 1 and a pause of 0.5
        // to 1.5 intervals.
        rate_target = low + (high - low) * u1;
        depth_target = 0.75f + 0.25f * u2;
        wait = built_in::dsp::to_unsigned((u3 + 0.5f) * interval);
    }
    depth_now += (depth_target - depth_now) * glide;
    rate_now += (rate_target - rate_now) * glide;
    phase += rate_now / rate;
    if (phase >= 1)
        phase -= 1;
    // Dividing by the rate makes the slope of the delay, and so the pitch change, depend on depth
    // alone; a slower oscillator swings further.
    return std::sin(two_pi * phase) * depth_now / (two_pi * rate_now);
}

Tape::Tape(float sample_rate)
    : rate_(sample_rate), heads_{0.3 * double(sample_rate), 0.6 * double(sample_rate),
                                 0.9 * double(sample_rate)},
      glide_(built_in::dsp::glide_coefficient(0.1, sample_rate)) {
    // Head 3 sits at three times Time, at most 4.5 s. The wobble adds up to 0.02 / (2 pi * 0.3) +
    // 0.006 / (2 pi * 6), about 0.011 s.
    const std::size_t n = std::size_t(built_in::dsp::to_unsigned(4.5207696 * double(rate_))) + 8;
    const float r = rate_;
    // Phases, rates and seeds differ between the channels, so the two sides drift independently.
    channels_[0].wow =
        wobble(0.3f, 1, 3 * r, 6, r, 0.005915165f, 0.5216155f, 0.9689267f, 0.9833001f, 25405621u);
    channels_[1].wow =
        wobble(0.3f, 1, 3 * r, 6, r, 0.0916025f, 0.6335613f, 0.7591462f, 1.3969598f, 393430005u);
    channels_[0].flutter = wobble(6, 12, 0.3f * r, 0.6f, r, 0.4673494f, 8.448882f, 0.9077125f,
                                  1.4387463f, 2007250347u);
    channels_[1].flutter = wobble(6, 12, 0.3f * r, 0.6f, r, 0.3424816f, 11.545495f, 0.8580927f,
                                  0.7039643f, 1470947449u);
    for (Channel& c : channels_)
        c.tape.assign(n, 0.0f);
    // The defaults of spec in converted form: 1.7117699 is 6^0.3, for a Drive of 0.3.
    smoothed_ = {0.4f, 0.2f, 0.2f, 1.7117699f, tone_coefficient(0.5f), 0.35f};
    for (std::size_t i = 0; i < smooth_count; ++i)
        targets_[i].store(smoothed_[i], std::memory_order_relaxed);
    smoothing_ = static_cast<float>(built_in::dsp::glide_coefficient(0.02, rate_));
    low_cut_coef_ = 1 - std::exp(-two_pi * std::min(0.45f * rate_, 60.0f) / rate_);
}

kelvane_module::Spec Tape::spec() {
    return kelvane_module::Spec("native/Tape")
        .category("fx")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .output("L")
        .output("R")
        .param(built_in::exp_knob("Time", 0.02f, 1.5f, 0.3f, "s"))
        .param(Param::choice("Heads", {"1", "2", "3", "1+2", "2+3", "1+3", "1+2+3"}, 0))
        .param(Param("Feedback", 0, 1.1f, 0.4f))
        .param(Param("Wow", 0, 1, 0.2f))
        .param(Param("Flutter", 0, 1, 0.2f))
        .param(Param("Drive", 0, 1, 0.3f))
        .param(Param("Tone", 0, 1, 0.5f))
        .param(Param("Mix", 0, 1, 0.35f));
}

float Tape::tone_coefficient(float knob) const {
    // Runs from 1500 Hz at knob 0 through about 4900 Hz at 0.5 to 16000 Hz at 1, capped at 0.45 of
    // the rate.
    float fc = std::min(0.45f * rate_, 1500 * std::pow(10.666667f, knob));
    if (std::isnan(fc))
        fc = 0.45f * rate_;
    return 1 - std::exp(-two_pi * fc / rate_);
}

void Tape::set_param(std::uint32_t index, float value) {
    using built_in::dsp::knob;
    float v = 0;
    std::uint32_t row = 0;
    auto store = [&](int i, float x) {
        targets_[std::size_t(i)].store(x, std::memory_order_relaxed);
    };
    switch (index) {
    case 0:
        if (knob(value, 0.02f, 1.5f, v))
            time_target_.store(v, std::memory_order_relaxed);
        break;
    case 1:
        if (built_in::dsp::choice(value, 6, row))
            for (std::size_t k = 0; k < 3; ++k)
                gain_targets_[k].store(head_rows[row][k], std::memory_order_relaxed);
        break;
    case 2:
        if (knob(value, 0, 1.1f, v))
            store(feedback, v);
        break;
    case 3:
        if (knob(value, 0, 1, v))
            store(wow, v);
        break;
    case 4:
        if (knob(value, 0, 1, v))
            store(flutter, v);
        break;
    case 5:
        // Stored as a gain from 1 to 6, so the power is worked out on a change of setting and not
        // per sample. Tone is likewise stored as a coefficient.
        if (knob(value, 0, 1, v))
            store(drive, std::pow(6.0f, v));
        break;
    case 6:
        if (knob(value, 0, 1, v))
            store(tone, tone_coefficient(v));
        break;
    case 7:
        if (knob(value, 0, 1, v))
            store(mix, v);
        break;
    default:
        break;
    }
}

// The wobble oscillators are left running from where they were.
void Tape::reset() {
    for (Channel& c : channels_) {
        std::fill(c.tape.begin(), c.tape.end(), 0.0f);
        c.tone_lp1 = c.tone_lp2 = c.low_cut = 0;
    }
    jump_ = true;
}

void Tape::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
}

float Tape::read(const std::vector<float>& tape, double delay) const {
    // write_index_ is the slot about to be recorded, so a delay of at least 2 keeps at(r + 1) on
    // sound already there.
    const std::uint32_t k = built_in::dsp::to_unsigned(std::floor(delay));
    const auto t = static_cast<float>(delay - double(k));
    const auto n = static_cast<std::int64_t>(tape.size());
    const std::int64_t r = std::int64_t(write_index_) - std::int64_t(k);
    auto at = [&](std::int64_t i) { return tape[std::size_t(((i % n) + n) % n)]; };
    return built_in::dsp::catmull_rom(at(r + 1), at(r), at(r - 1), at(r - 2), t);
}

float Tape::channel(Channel& c, float x, const std::array<float, 3>& gains, float wet_gain,
                    float fb) {
    // In samples. At full knobs the pitch strays by about 2 % for wow and 0.6 % for flutter.
    const float m = (smoothed_[wow] * 0.02f * c.wow.tick(rate_) +
                     smoothed_[flutter] * 0.006f * c.flutter.tick(rate_)) *
                    rate_;
    // Keeps the oldest neighbour, two samples further back, from reaching round to the slot about
    // to be recorded.
    const double top = double(c.tape.size()) - 4;
    float wet = 0;
    if (top >= 2)
        for (std::size_t k = 0; k < 3; ++k)
            if (gains[k] > 0)
                wet += gains[k] * read(c.tape, std::clamp(heads_[k] + double(m), 2.0, top));
    const float coef = smoothed_[tone];
    c.tone_lp1 = settle(c.tone_lp1 + (wet - c.tone_lp1) * coef);
    c.tone_lp2 = settle(c.tone_lp2 + (c.tone_lp1 - c.tone_lp2) * coef);
    c.low_cut = settle(c.low_cut + (c.tone_lp2 - c.low_cut) * low_cut_coef_);
    const float echo = c.tone_lp2 - c.low_cut;

    const float g = smoothed_[drive];
    const float v = std::tanh(((fb * echo + x) * g) / 12 + 0.15f);
    // Undoes bias and gain. 1 - bias_point^2 is the slope of tanh at 0.15, so quiet sound is
    // recorded at its own level whatever the drive, while the positive ceiling falls from about
    // 10.4 at drive 1 to 1.74 at 6.
    c.tape[write_index_] = settle((v - bias_point) * 12 / ((1 - bias_point * bias_point) * g));
    const float o = built_in::dsp::soft_limit(echo * wet_gain, 8.0f);
    return x + smoothed_[mix] * (o - x);
}

void Tape::tick(std::span<const float> in, std::span<float> out) {
    const double t = double(time_target_.load(std::memory_order_relaxed)) * rate_;
    std::array<float, 3> gain_targets;
    for (std::size_t k = 0; k < 3; ++k)
        gain_targets[k] = gain_targets_[k].load(std::memory_order_relaxed);
    std::array<float, smooth_count> targets;
    for (std::size_t i = 0; i < smooth_count; ++i)
        targets[i] = targets_[i].load(std::memory_order_relaxed);
    if (jump_) {
        heads_ = {t, 2 * t, 3 * t};
        gains_ = gain_targets;
        smoothed_ = targets;
        jump_ = false;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        // Head k glides k times as far as head 1, so the heads keep their
        // 1 : 2 : 3 spacing.
        const double n = double(k + 1);
        // At most half a sample per tick, so a moving head plays at 0.5 to 1.5 times normal speed,
        // wobble aside. From 0.3 to 0.6 s at 48 kHz, head 1 needs at least 28800 ticks, or 0.6 s.
        heads_[k] += std::clamp(n * (t - heads_[k] / n) * glide_, -0.5, 0.5);
        gains_[k] += (gain_targets[k] - gains_[k]) * smoothing_;
        // The glide would go on creeping towards 0; at exactly 0, channel skips the head.
        if (gain_targets[k] == 0 && gains_[k] < 0.0001f)
            gains_[k] = 0;
    }
    for (std::size_t i = 0; i < smooth_count; ++i)
        smoothed_[i] += (targets[i] - smoothed_[i]) * smoothing_;

    // Loop gain is shared among the heads: with three on, a feedback of 1.1 becomes about 0.37 for
    // each. The maximum with 1 avoids a boost, or a division by zero, while gains cross over.
    const float sum = std::max(1.0f, gains_[0] + gains_[1] + gains_[2]);
    const float wet_gain = std::cbrt(smoothed_[drive]) / std::sqrt(sum);
    const float fb = smoothed_[feedback] / sum;
    // Advances before the reads and once for both sides, since channel reads relative to the slot
    // it will record.
    write_index_ = static_cast<std::uint32_t>((write_index_ + 1) % channels_[0].tape.size());

    const auto [l, r] = right_.read(in);
    out[0] = channel(channels_[0], l, gains_, wet_gain, fb);
    out[1] = channel(channels_[1], r, gains_, wet_gain, fb);
}

} // namespace tape
