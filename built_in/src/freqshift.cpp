/*
 * Shifts the frequencies of a stereo signal by a fixed number of Hz. A Hilbert splits a sample
 * into two copies a quarter turn apart, and multiplying them by the cosine and sine of a phase
 * keeps one sideband. tick does this per channel, each with its own split, feedback loop and
 * phase, and makes the Up and Down outputs from the mono sum. The phases advance last, so a new
 * shift is heard from the next tick on.
 */
#include "built_in/freqshift.hpp"

#include "built_in/dsp.hpp"
#include "built_in/halfband.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace freqshift {

namespace {

using built_in::dsp::flush;
using built_in::dsp::soft_limit;
using kelvane_module::Param;

constexpr float ranges[] = {10, 100, 1000, 5000};

void smooth(float& value, float target, float coefficient) {
    if (value == target)
        return;
    value += (target - value) * coefficient;
    if (!(std::fabs(target - value) >= 1e-6f))
        value = target;
}

double advance(double phase, double step) {
    // fmod keeps the sign of its input, so a downward shift needs the wrap: 0.1 - 0.3 gives -0.2
    // and then 0.8.
    const double p = std::fmod(phase + step, 1.0);
    return p < 0 ? p + 1 : p;
}

} // namespace

double Hilbert::Section::run(double u, double c) {
    // An all-pass in steps of two samples: it reads the input and output from two calls back, so
    // the history must move only after this sum.
    const double y = flush(c * (u + y2) - u2);
    u2 = u1;
    u1 = u;
    y2 = y1;
    y1 = y;
    return y;
}

std::pair<double, double> Hilbert::run(double x, const std::array<double, 16>& c) {
    // Branch b starts one sample late and uses the odd coefficients, branch a the even ones. That
    // delay is part of the quarter turn between the results, so previous_ has to be updated on
    // each call.
    double a = x;
    double b = previous_;
    previous_ = x;
    for (std::size_t s = 0; s < 8; ++s) {
        a = a_[s].run(a, c[2 * s]);
        b = b_[s].run(b, c[2 * s + 1]);
    }
    return {a, b};
}

FreqShift::FreqShift(float sample_rate)
    : rate_(std::max(sample_rate, 1000.0f)), max_shift_(std::min(0.45f * rate_, 24000.0f)),
      smoothing_(static_cast<float>(built_in::dsp::glide_coefficient(0.005, rate_))),
      dc_pole_(std::exp(-125.66371f / rate_)) {
    coefs_ = built_in::halfband::design<16>(std::min(30.0 / rate_, 0.2));
}

kelvane_module::Spec FreqShift::spec() {
    return kelvane_module::Spec("native/FreqShift")
        .category("fx")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .input("FM")
        .output("L")
        .output("R")
        .output("Up")
        .output("Down")
        .param(Param("Shift", -1, 1, 0.5f))
        .param(Param::choice("Range", {"10 Hz", "100 Hz", "1 kHz", "5 kHz"}, 1))
        .param(Param("Feedback", 0, 0.95f, 0))
        .param(Param("Spread", 0, 1, 0))
        .param(Param("Mix", 0, 1, 1));
}

void FreqShift::set_param(std::uint32_t index, float value) {
    using built_in::dsp::knob;
    float v = 0;
    std::uint32_t r = 0;
    switch (index) {
    case 0:
        if (knob(value, -1, 1, v))
            shift_.store(v, std::memory_order_relaxed);
        break;
    case 1:
        if (built_in::dsp::choice(value, 3, r))
            range_.store(r, std::memory_order_relaxed);
        break;
    case 2:
        if (knob(value, 0, 0.95f, v))
            feedback_target_.store(v, std::memory_order_relaxed);
        break;
    case 3:
        if (knob(value, 0, 1, v))
            spread_.store(v, std::memory_order_relaxed);
        break;
    case 4:
        if (knob(value, 0, 1, v))
            mix_target_.store(v, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void FreqShift::reset() {
    left_split_.clear();
    right_split_.clear();
    mono_split_.clear();
    phase_a_ = phase_b_ = 0;
    last_left_ = last_right_ = loop_left_ = loop_right_ = 0;
    feedback_ = feedback_target_.load(std::memory_order_relaxed);
    mix_ = mix_target_.load(std::memory_order_relaxed);
}

void FreqShift::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
}

float FreqShift::channel(Hilbert& split, float x, double sin, double cos, float& loop,
                         float& last) {
    // loop comes from the previous tick, so what is fed back goes through the shifter again and
    // moves further with each pass.
    const auto [re, im] = split.run(static_cast<double>(feedback_ * loop + x), coefs_);
    const auto y = static_cast<float>(re * cos - im * sin);
    const float limited = soft_limit(y, 8.0f);
    // Removes DC from the loop, with a corner near 20 Hz, so that an offset cannot build up
    // through the feedback.
    loop = flush((loop + limited - last) * dc_pole_);
    last = limited;
    return soft_limit(x + mix_ * (y - x), 10.0f);
}

void FreqShift::tick(std::span<const float> in, std::span<float> out) {
    smooth(feedback_, feedback_target_.load(std::memory_order_relaxed), smoothing_);
    smooth(mix_, mix_target_.load(std::memory_order_relaxed), smoothing_);

    const float l = built_in::dsp::clean(in[0]);
    const float r = right_.is_connected() ? built_in::dsp::clean(in[1]) : l;
    const float fm = built_in::dsp::clean(in[2]);

    constexpr double two_pi = 2 * std::numbers::pi;
    const double sin_a = std::sin(two_pi * phase_a_), cos_a = std::cos(two_pi * phase_a_);
    const double sin_b = std::sin(two_pi * phase_b_), cos_b = std::cos(two_pi * phase_b_);

    out[0] = channel(left_split_, l, sin_a, cos_a, loop_left_, last_left_);
    out[1] = channel(right_split_, r, sin_b, cos_b, loop_right_, last_right_);

    const auto [re, im] = mono_split_.run(static_cast<double>((l + r) * 0.5f), coefs_);
    out[2] = soft_limit(static_cast<float>(re * cos_a - im * sin_a), 10.0f);
    // Only the sign of the sine part differs, and that selects the other sideband.
    out[3] = soft_limit(static_cast<float>(re * cos_a + im * sin_a), 10.0f);

    const float shift = shift_.load(std::memory_order_relaxed);
    const float range = ranges[range_.load(std::memory_order_relaxed)];
    // Cubing gives fine control near zero and keeps the sign: 0.5 on the 100 Hz range is 12.5 Hz,
    // and an FM of 5 adds a full 100 Hz.
    const float f =
        std::clamp(shift * shift * shift * range + fm * range / 5, -max_shift_, max_shift_);
    const double step = static_cast<double>(f) / rate_;
    phase_a_ = advance(phase_a_, step);
    // Spread 0 turns both phases alike, 0.5 stops the right one and 1 reverses it. A gap between
    // the phases remains after spread returns to 0, until reset.
    phase_b_ = advance(
        phase_b_, (1 - 2 * static_cast<double>(spread_.load(std::memory_order_relaxed))) * step);
}

} // namespace freqshift
