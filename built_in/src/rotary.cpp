/*
 * Simulates a speaker with a rotating horn and drum. tick updates speeds and angles, overdrives
 * the mono sum, splits it at 800 Hz, writes the high part to the horn and the low part to the
 * drum, and then lets two virtual microphones listen. They hear a rotor through a delay and a
 * loudness that follow its angle, which makes pitch and volume swing.
 */
#include "built_in/rotary.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rotary {

namespace {

using kelvane_module::Param;
using kelvane_module::Signal;

// In metres per second; it turns a radius into a delay.
constexpr float sound = 343.0f;
constexpr float pi = std::numbers::pi_v<float>;

// Not finite or at most 1e-20 in magnitude gives 0.
float settle(float v) {
    // Without this a NaN would stay in a filter state for good, and fading tails would end in slow
    // denormal numbers.
    return std::isfinite(v) && std::fabs(v) > 1e-20f ? v : 0.0f;
}

// % keeps the sign in C++: -1 with n = 8 stays -1, and adding m makes it 7.
std::size_t wrap(std::int64_t i, std::size_t n) {
    const auto m = static_cast<std::int64_t>(n);
    return static_cast<std::size_t>(((i % m) + m) % m);
}

} // namespace

// The longest extra path is the rotor's diameter: 42 samples for a radius of 0.15 m at 48 kHz. The
// other 8 hold the fixed delay of 2 and the interpolation's neighbours.
Rotor::Rotor(float rate, float radius_m, float direction_sign, std::array<float, 2> slow_fast,
             std::array<float, 2> times)
    : buffer(std::size_t(built_in::dsp::to_unsigned(std::ceil(2 * radius_m / sound * rate))) + 8),
      speeds(slow_fast), ramp_times(times), radius(radius_m), direction(direction_sign),
      speed(slow_fast[0]) {
    set_ramp(1, rate);
}

// exp(-3) is about 0.05, so a speed change is 95 % done after ramp_times * ramp seconds.
// Coefficient 0 is for speeding up, 1 for slowing down.
void Rotor::set_ramp(float ramp, float rate) {
    for (std::size_t i = 0; i < 2; ++i)
        ramp_coefs[i] = 1 - std::exp(-3 / (ramp_times[i] * ramp * rate));
}

// Steps first, so write_index names the newest sample, from which heard counts back.
void Rotor::write(float v) {
    write_index = static_cast<std::uint32_t>((write_index + 1) % buffer.size());
    buffer[write_index] = settle(v);
}

std::pair<float, float> Rotor::heard(float m, float rate) const {
    const float c = std::cos(angle - m);
    const float facing = 0.5f * c + 0.5f;
    // Facing the microphone, c is 1 and the delay 2 samples; pointing away adds the time across
    // the diameter. The 2 keeps the newer neighbour, r + 1, from passing the newest sample.
    const float delay = (1 - c) * (radius / sound) * rate + 2;
    const std::uint32_t k = built_in::dsp::to_unsigned(std::floor(delay));
    const float t = delay - float(k);
    const std::int64_t r = std::int64_t(write_index) - std::int64_t(k);
    const std::size_t n = buffer.size();
    const float a = buffer[wrap(r + 1, n)];
    const float b = buffer[wrap(r, n)];
    const float c2 = buffer[wrap(r - 1, n)];
    const float e = buffer[wrap(r - 2, n)];
    return {built_in::dsp::catmull_rom(a, b, c2, e, t), facing};
}

// A state-variable filter with trapezoidal integrators. tick derives the high-pass as x - sqrt(2)
// * band - low, so both results must come from the same call.
std::pair<float, float> Rotary::Svf::run(float x, float a1, float a2, float a3) {
    const float d = x - ic2;
    const float band = a1 * ic1 + a2 * d;
    const float low = ic2 + a2 * ic1 + a3 * d;
    ic1 = settle(2 * band - ic1);
    ic2 = settle(2 * low - ic2);
    return {low, band};
}

// The rotors turn opposite ways, at 0.8 or 6.7 turns per second for the horn and 0.7 or 5.9 for
// the drum, which also takes several times longer to change speed.
Rotary::Rotary(float sample_rate)
    : horn_(sample_rate, 0.15f, 1, {0.8f, 6.7f}, {1.0f, 1.4f}),
      drum_(sample_rate, 0.2f, -1, {0.7f, 5.9f}, {4.5f, 5.5f}), rate_(sample_rate) {
    smoothing_ = static_cast<float>(built_in::dsp::glide_coefficient(0.02, rate_));
    dc_coef_ = 1 - std::exp(-2 * pi * std::min(0.45f * rate_, 15.0f) / rate_);
    // The 800 Hz crossover is kept below 0.45 of the rate: at low rates its
    // tangent would pass pi/2 and the sections would blow up.
    const float g = std::tan(std::min(2513.2742f, 0.45f * pi * rate_) / rate_); // 800 pi
    a1_ = 1 / (1 + g * (g + 1.4142135f));
    a2_ = g * a1_;
    a3_ = g * g * a1_;
    horn_cut_ = 1 - std::exp(-2 * pi * std::min(0.45f * rate_, 2500.0f) / rate_);
}

kelvane_module::Spec Rotary::spec() {
    return kelvane_module::Spec("native/Rotary")
        .category("fx")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .input_as("Fast", Signal::logic)
        .output("L")
        .output("R")
        .param(Param::choice("Speed", {"Slow", "Fast", "Stop"}, 0))
        .param(built_in::exp_knob("Ramp", 0.1f, 5, 1, "s"))
        .param(Param("Horn", 0, 1, 0.5f))
        .param(Param("Spread", 0, 1, 0.7f))
        .param(Param("Drive", 0, 1, 0.2f))
        .param(Param("Mix", 0, 1, 1));
}

void Rotary::set_param(std::uint32_t index, float value) {
    float v = 0;
    std::uint32_t choice = 0;
    if (index == 0) {
        if (built_in::dsp::choice(value, 2, choice))
            speed_choice_.store(choice, std::memory_order_relaxed);
    } else if (index == 1) {
        // Tick works the rotors' coefficients out when it sees the new value.
        if (built_in::dsp::knob(value, 0.1f, 5, v))
            ramp_target_.store(v, std::memory_order_relaxed);
    } else if (index >= 2 && index <= 5) {
        // Parameters 2 to 5, Horn to Mix, become targets 0 to 3.
        if (built_in::dsp::knob(value, 0, 1, v))
            targets_[index - 2].store(v, std::memory_order_relaxed);
    }
}

void Rotary::reset() {
    for (Rotor* r : {&horn_, &drum_}) {
        std::fill(r->buffer.begin(), r->buffer.end(), 0.0f);
        r->angle = 0;
    }
    dc_ = 0;
    low_svf_ = {};
    high_svf_ = {};
    horn_lp_left_ = horn_lp_right_ = 0;
    // Makes the next tick set speeds and settings to their targets instead of ramping.
    jump_ = true;
}

void Rotary::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
    fast_connected_.store(inputs.size() > 2 && inputs[2], std::memory_order_relaxed);
}

// hf and df run from 0, pointing away, to 1, facing. Turned away, the horn drops to its low-passed
// copy at 0.4 of the level, the drum to 0.65. Each microphone needs its own horn_lp, since it
// hears another signal.
float Rotary::microphone(float m, float& horn_lp, float dry, float horn_gain, float drum_gain,
                         float mix) {
    const auto [hv, hf] = horn_.heard(m, rate_);
    horn_lp = settle(horn_lp + (hv - horn_lp) * horn_cut_);
    const float horn = (horn_lp + (hv - horn_lp) * hf) * (1 - 0.6f * (1 - hf)) * horn_gain;
    const auto [dv, df] = drum_.heard(m, rate_);
    const float drum = dv * (1 - 0.35f * (1 - df)) * drum_gain;
    const float w = built_in::dsp::soft_limit(drum + horn, 8.0f);
    return dry + mix * (w - dry);
}

void Rotary::tick(std::span<const float> in, std::span<float> out) {
    const float ramp = ramp_target_.load(std::memory_order_relaxed);
    if (ramp != ramp_) {
        ramp_ = ramp;
        horn_.set_ramp(ramp, rate_);
        drum_.set_ramp(ramp, rate_);
    }
    // Hysteresis: the input must reach 1 to switch to fast and fall below 0.5 to switch back, so
    // 0.7 changes nothing. When connected, it overrides the Speed choice, Stop included.
    fast_high_ = fast_high_ ? in[2] >= 0.5f : in[2] >= 1.0f;
    const std::uint32_t choice = fast_connected_.load(std::memory_order_relaxed)
                                     ? (fast_high_ ? 1u : 0u)
                                     : speed_choice_.load(std::memory_order_relaxed);
    std::array<float, 4> targets;
    for (std::size_t i = 0; i < 4; ++i)
        targets[i] = targets_[i].load(std::memory_order_relaxed);
    const bool jump = jump_;
    jump_ = false;
    for (Rotor* r : {&horn_, &drum_}) {
        // Choice 2 is Stop, which has no entry in speeds.
        const float target = choice < 2 ? r->speeds[choice] : 0.0f;
        if (jump)
            r->speed = target;
        r->speed += (target - r->speed) * r->ramp_coefs[target > r->speed ? 0 : 1];
        r->angle += 2 * pi * r->direction * r->speed / rate_;
        if (r->angle > pi)
            r->angle -= 2 * pi;
        else if (r->angle < -pi)
            r->angle += 2 * pi;
    }
    if (jump)
        smoothed_ = targets;
    for (std::size_t i = 0; i < 4; ++i)
        smoothed_[i] += (targets[i] - smoothed_[i]) * smoothing_;
    const float horn_knob = smoothed_[0], spread = smoothed_[1], drive = smoothed_[2],
                mix = smoothed_[3];

    const auto [l, r] = right_.read(in);

    const float g = std::exp2(4 * drive) * 0.5f;
    const float o = 0.25f * drive;
    const float x = (l + r) * 0.5f;
    // The offset o bends the two half-waves differently. Taking off tanh(o) keeps silence at 0,
    // and the divisor makes an input of 5 come out as 5 whatever the drive.
    const float driven =
        5 * (std::tanh(x * g / 5 + o) - std::tanh(o)) / (std::tanh(o + g) - std::tanh(o));
    // Tracks the offset that the uneven curve leaves, so it can be subtracted.
    dc_ = settle(dc_ + (driven - dc_) * dc_coef_);
    const float s = driven - dc_;

    // Both bands pass two second-order sections, a fourth-order Linkwitz-Riley crossover, which
    // keeps them in phase around 800 Hz.
    const auto [low1, band1] = low_svf_[0].run(s, a1_, a2_, a3_);
    const float high1 = s - 1.4142135f * band1 - low1;
    const float low = low_svf_[1].run(low1, a1_, a2_, a3_).first;
    const auto [low3, band3] = high_svf_.run(high1, a1_, a2_, a3_);
    const float high = high1 - 1.4142135f * band3 - low3;
    horn_.write(high);
    drum_.write(low);

    // Spread 1 puts the microphones at -90 and 90 degrees, 0 puts both at the same angle.
    const float mic = spread * 1.5707964f;
    // At 0.5 both rotors have full level; to either side one of them fades. 1.4285715 is 1 / 0.7
    // and 1.2121212 is 1 / 0.825, which makes up for the loss at half facing, as in 1 - 0.6 * 0.5.
    const float horn_gain = std::min(1.0f, 2 * horn_knob) * 1.4285715f;
    const float drum_gain = std::min(1.0f, 2 * (1 - horn_knob)) * 1.2121212f;
    out[0] = microphone(-mic, horn_lp_left_, l, horn_gain, drum_gain, mix);
    out[1] = microphone(mic, horn_lp_right_, r, horn_gain, drum_gain, mix);
}

} // namespace rotary
