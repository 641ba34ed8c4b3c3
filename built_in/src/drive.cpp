/*
 * Distorts a stereo signal with one of four curves at twice the sample rate. set_param stores
 * targets; tick glides towards them, refreshes the derived gains in d_ when something moved, then
 * runs both sides. A Side makes two samples from one, biases, drives and shapes them, filters back
 * to one, then applies DC blocking, tone, level and mix. Both sides read the same d_, so work_out
 * must come before Side::run and Side::clear.
 */
#include "built_in/drive.hpp"

#include "built_in/dsp.hpp"
#include "built_in/halfband.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drive {

namespace {

using built_in::dsp::flush;
using kelvane_module::Param;

constexpr double ln2 = 0.6931471805599453;

// Tube levels off at 1 above zero and at -2 below, yet its slope at zero is 1 from both sides.
// Diode is straight up to 0.6, then bends towards 1: a = 1 gives 1 - 0.4 * exp(-1), about 0.85.
// The default is a dead zone of h either side of zero, then a line clipped at 1.
double shape(std::uint32_t curve, double x, double h) {
    const double a = std::fabs(x);
    switch (curve) {
    case tube:
        return x >= 0 ? std::tanh(x) : 2 * std::tanh(x / 2);
    case tape:
        return x / std::sqrt(x * x + 1);
    case diode:
        return a <= 0.6 ? x : std::copysign(1 - 0.4 * std::exp(-(a - 0.6) / 0.4), x);
    default:
        return std::copysign(std::min(1.0, std::max(0.0, a - h)), x);
    }
}

// The antiderivatives, written so that nothing overflows.
double integral(std::uint32_t curve, double x, double h) {
    // Lane::step subtracts two of these values, which may lie on different pieces, so the pieces
    // have to meet without a jump. Diode's 0.18 is 0.6 * 0.6 / 2, the area up to its bend.
    const double a = std::fabs(x);
    switch (curve) {
    case tube:
        // ln(cosh(x)) with the growing exponential taken out: cosh(800) overflows a double, while
        // this gives 800 - ln2.
        return x >= 0 ? std::log1p(std::exp(-2 * a)) + a - ln2
                      : 4 * (std::log1p(std::exp(-a)) + a / 2 - ln2);
    case tape:
        return x * x / (std::sqrt(x * x + 1) + 1);
    case diode: {
        const double over = a - 0.6;
        return over <= 0 ? x * x / 2 : 0.18 + over - 0.16 * (1 - std::exp(-over / 0.4));
    }
    default: {
        const double over = a - h;
        return over <= 0 ? 0 : over <= 1 ? over * over / 2 : over - 0.5;
    }
    }
}

constexpr int drive_steps = 41;
constexpr int bias_steps = 9;

} // namespace

// Finds the gain that gives a unit sine its own RMS back after the curve, for each type, whole dB
// of drive and bias step. It uses the standard deviation over one cycle, so the DC that bias
// causes does not count as level.
std::array<float, 1476> build_makeup_table() {
    static_assert(4 * drive_steps * bias_steps == 1476);
    std::array<float, 1476> table{};
    for (std::uint32_t j = 0; j < 4; ++j)
        for (int d = 0; d < drive_steps; ++d)
            for (int b = 0; b < bias_steps; ++b) {
                const double g = std::pow(10.0, d / 20.0);
                double sum = 0, squares = 0;
                for (int m = 0; m < 256; ++m) {
                    // Bias column b = 6 means 6 * 0.125 - 0.5 = 0.25 of the sine's peak. The dead
                    // zone of 0.02 * g must agree with the threshold in work_out, or fuzz gets the
                    // wrong gain.
                    const double x =
                        (b * 0.125 - 0.5 + std::sin((m + 0.5) * 2 * std::numbers::pi / 256)) * g;
                    const double y = shape(j, x, 0.02 * g);
                    sum += y;
                    squares += y * y;
                }
                const double mean = sum / 256;
                const double sd = std::sqrt(std::max(0.0, squares / 256 - mean * mean));
                table[(j * drive_steps + std::uint32_t(d)) * bias_steps + std::uint32_t(b)] =
                    static_cast<float>(std::min(8.0, 0.7071067811865476 / std::max(sd, 1e-9)));
            }
    return table;
}

namespace {

// Built once per process, on first use.
const std::array<float, 1476>& table() {
    static const auto t = build_makeup_table();
    return t;
}

void smooth_to(float& value, float target, float coefficient) {
    value += (target - value) * coefficient;
    // Snapping lets Smoothed::step see equality and report no more movement. The negated test is
    // also true for a NaN, which the target then replaces.
    if (!(std::fabs(target - value) >= 1e-5f))
        value = target;
}

} // namespace

const std::array<double, 8>& coefficients() {
    static const auto c = built_in::halfband::coefficients<8>(
        0.729453817281745, 0.04732754551545396, 0.4664214292887132);
    return c;
}

double makeup(std::uint32_t curve, double drive_db, double offset) {
    const auto& t = table();
    const double b = std::clamp((offset * 5 / 2.5 + 1) * 0.5 * 8, 0.0, 8.0);
    const double d = std::clamp(drive_db, 0.0, 40.0);
    // Stopping at 39 and 7 keeps the i + 1 and j + 1 neighbours inside the table. At 40 dB the
    // weight d - i is 1, so row 40 is still reached.
    const int i = std::min(39, int(std::floor(d)));
    const int j = std::min(7, int(std::floor(b)));
    auto at = [&](int di, int bj) {
        return double(
            t[(std::size_t(curve) * drive_steps + std::size_t(di)) * bias_steps + std::size_t(bj)]);
    };
    const double a = at(i, j) + (at(i, j + 1) - at(i, j)) * (b - j);
    const double e = at(i + 1, j) + (at(i + 1, j + 1) - at(i + 1, j)) * (b - j);
    return a + (e - a) * (d - i);
}

// Returns the mean of the curve between x0 and x1, as the difference of its integral over the
// distance, which reduces aliasing. The cached value belongs to the last x1 and x0 is not checked
// against it, so a caller must pass the previous x1 as x0 or clear valid first.
double Lane::step(std::uint32_t t, double h, double x0, double x1) {
    const bool same = valid && curve == t && (t != fuzz || threshold == h);
    const double f0 = same ? antiderivative : integral(t, x0, h);
    const double f1 = integral(t, x1, h);
    curve = t;
    threshold = h;
    antiderivative = f1;
    valid = true;
    // Close points would divide rounding error by almost nothing, or zero by zero, so the curve at
    // the midpoint stands in.
    if (std::fabs(x1 - x0) < 1e-6)
        return shape(t, (x0 + x1) / 2, h);
    return (f1 - f0) / (x1 - x0);
}

double Chain::run(double x) {
    for (std::size_t s = 0; s < 4; ++s) {
        const double y = flush(c[s] * (x - y1[s]) + x1[s]);
        x1[s] = x;
        y1[s] = y;
        x = y;
    }
    return x;
}

void Chain::clear() {
    x1 = {};
    y1 = {};
}

Side::Side() {
    // Even coefficients make one branch of the half-band filter and odd ones the other. dry is fed
    // from up_a and uses the odd set, so the dry signal passes both branches, as the wet signal
    // does going up and down, and resampling shifts the phase of both alike.
    const auto& c = coefficients();
    up_a.c = down_a.c = {c[0], c[2], c[4], c[6]};
    up_b.c = down_b.c = dry.c = {c[1], c[3], c[5], c[7]};
}

void Side::clear(const Derived& d) {
    for (Chain* chain : {&up_a, &up_b, &down_a, &down_b, &dry})
        chain->clear();
    dc_in = dc_out = tape_lp = tone_lp = 0;
    lanes[0].valid = lanes[1].valid = false;
    // Silence sits at this driven bias, so starting here avoids a jump on the first sample.
    last = d.gain * d.offset;
}

float Side::run(float x, const Derived& d, float dc_pole, float tape_cut, float tone_cut) {
    const double u = double(x) / 5;
    const double a = up_a.run(u);
    const double b = up_b.run(u);
    const double dry_now = dry.run(a);
    const double xa = (a + d.offset) * d.gain;
    const double xb = (b + d.offset) * d.gain;
    double s1, s2;
    if (d.fade <= 0) {
        s1 = lanes[0].step(d.curve, d.threshold, last, xa) * d.makeup;
        s2 = lanes[0].step(d.curve, d.threshold, xa, xb) * d.makeup;
    } else {
        const double r1 = lanes[0].step(d.curve, d.threshold, last, xa) * d.makeup;
        const double p1 = lanes[1].step(d.prev_curve, d.threshold, last, xa) * d.prev_makeup;
        const double r2 = lanes[0].step(d.curve, d.threshold, xa, xb) * d.makeup;
        const double p2 = lanes[1].step(d.prev_curve, d.threshold, xa, xb) * d.prev_makeup;
        s1 = r1 + (p1 - r1) * d.fade;
        s2 = r2 + (p2 - r2) * d.fade;
    }
    last = xb;
    // The branches swap on the way down, so both samples pass the same pair of filters. rest is
    // what the curve gives for silence: with s1 = s2 = rest the filters settle at rest and y is 0.
    const auto y = static_cast<float>((down_a.run(s2) + down_b.run(s1)) * 0.5 - d.rest);

    dc_out = flush(dc_pole * dc_out + y - dc_in);
    dc_in = y;
    tape_lp = flush(tape_lp + (dc_out - tape_lp) * tape_cut);
    const float t = dc_out + (tape_lp - dc_out) * d.tapeness;
    tone_lp = flush(tone_lp + (t - tone_lp) * tone_cut);
    const float wet = 5 * d.level_gain * (tone_lp * d.tilt_low + (t - tone_lp) * d.tilt_high);
    const float dry5 = 5 * static_cast<float>(dry_now);
    return built_in::dsp::soft_limit(dry5 + d.mix_now * (wet - dry5), 10.0f);
}

Drive::Drive(float sample_rate) {
    const float rate = std::max(sample_rate, 1000.0f);
    const float two_pi = 2 * std::numbers::pi_v<float>;
    step_ = 1 / (0.01f * rate);
    smoothing_ = static_cast<float>(built_in::dsp::glide_coefficient(0.005, rate));
    dc_pole_ = std::exp(-two_pi * 10 / rate);
    tape_cut_ = 1 - std::exp(-two_pi * std::min(0.45f * rate, 10000.0f) / rate);
    tone_cut_ = 1 - std::exp(-two_pi * std::min(0.45f * rate, 800.0f) / rate);
    work_out();
    for (Side& s : sides_)
        s.last = d_.gain * d_.offset;
}

kelvane_module::Spec Drive::spec() {
    return kelvane_module::Spec("native/Drive")
        .category("shaper")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .output("L")
        .output("R")
        .param(Param::choice("Type", {"Tube", "Tape", "Diode", "Fuzz"}, 0))
        .param(Param("Drive", 0, 40, 12).unit("dB"))
        .param(Param("Bias", -2.5f, 2.5f, 0).unit("V"))
        .param(Param("Tone", -12, 12, 0).unit("dB"))
        .param(Param("Level", -24, 12, 0).unit("dB"))
        .param(Param("Mix", 0, 1, 1));
}

void Drive::set_param(std::uint32_t index, float value) {
    using built_in::dsp::knob;
    float v = 0;
    std::uint32_t t = 0;
    switch (index) {
    case 0:
        // The lanes and the crossfade change in tick, when it sees the new type.
        if (built_in::dsp::choice(value, 3, t))
            type_target_.store(t, std::memory_order_relaxed);
        break;
    case 1:
        if (knob(value, 0, 40, v))
            drive_target_.store(v, std::memory_order_relaxed);
        break;
    case 2:
        if (knob(value, -2.5f, 2.5f, v))
            bias_target_.store(v, std::memory_order_relaxed);
        break;
    case 3:
        if (knob(value, -12, 12, v))
            tone_target_.store(v, std::memory_order_relaxed);
        break;
    case 4:
        if (knob(value, -24, 12, v))
            level_target_.store(v, std::memory_order_relaxed);
        break;
    case 5:
        if (knob(value, 0, 1, v))
            mix_target_.store(v, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void Drive::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
}

void Drive::take_type() {
    const std::uint32_t t = type_target_.load(std::memory_order_relaxed);
    tape_.target = t == tape ? 1.0f : 0.0f;
    if (t == type_)
        return;
    prev_type_ = type_;
    type_ = t;
    countdown_ = 1;
    for (Side& s : sides_) {
        // The old curve moves on with its cached integral, while lane 0 starts the new curve
        // without one.
        s.lanes[1] = s.lanes[0];
        s.lanes[0].valid = false;
    }
    dirty_ = true;
}

void Drive::reset() {
    take_type();
    drive_.target = drive_target_.load(std::memory_order_relaxed);
    bias_.target = bias_target_.load(std::memory_order_relaxed);
    tone_.target = tone_target_.load(std::memory_order_relaxed);
    level_.target = level_target_.load(std::memory_order_relaxed);
    mix_.target = mix_target_.load(std::memory_order_relaxed);
    for (Smoothed* s : {&drive_, &bias_, &tone_, &level_, &mix_, &tape_})
        s->value = s->target;
    // No fade follows a reset. work_out needs the settled values and the sides need the new d_, so
    // this order matters.
    countdown_ = 0;
    work_out();
    for (Side& s : sides_)
        s.clear(d_);
}

void Drive::work_out() {
    d_.gain = std::pow(10.0, double(drive_.value) / 20);
    d_.offset = double(bias_.value) / 5;
    d_.threshold = 0.02 * d_.gain;
    d_.curve = type_;
    d_.prev_curve = prev_type_;
    d_.fade = countdown_;
    const double x = d_.gain * d_.offset;
    d_.makeup = makeup(d_.curve, drive_.value, d_.offset);
    d_.rest = shape(d_.curve, x, d_.threshold) * d_.makeup;
    if (countdown_ > 0) {
        d_.prev_makeup = makeup(d_.prev_curve, drive_.value, d_.offset);
        // rest is blended in the same proportion as the lanes, so silence stays at zero during a
        // fade.
        d_.rest += (shape(d_.prev_curve, x, d_.threshold) * d_.prev_makeup - d_.rest) * countdown_;
    } else {
        d_.prev_makeup = 0;
    }
    // At 12 dB tilt is about 2: highs double and lows halve, 12 dB apart.
    const float tilt = std::pow(10.0f, tone_.value / 40);
    d_.tilt_low = 1 / tilt;
    d_.tilt_high = tilt;
    d_.level_gain = std::pow(10.0f, level_.value / 20);
    d_.mix_now = mix_.value;
    d_.tapeness = tape_.value;
}

bool Drive::Smoothed::step(float coefficient) {
    if (value == target)
        return false;
    smooth_to(value, target, coefficient);
    return true;
}

void Drive::tick(std::span<const float> in, std::span<float> out) {
    take_type();
    drive_.target = drive_target_.load(std::memory_order_relaxed);
    bias_.target = bias_target_.load(std::memory_order_relaxed);
    tone_.target = tone_target_.load(std::memory_order_relaxed);
    level_.target = level_target_.load(std::memory_order_relaxed);
    mix_.target = mix_target_.load(std::memory_order_relaxed);
    bool moving = false;
    // step is called before the ||, so an earlier moving value cannot keep the later ones from
    // stepping.
    for (Smoothed* s : {&drive_, &bias_, &tone_, &level_, &mix_, &tape_})
        moving = s->step(smoothing_) || moving;

    if (countdown_ > 0) {
        countdown_ = std::max(0.0f, countdown_ - step_);
        dirty_ = false;
        work_out();
    } else if (moving || dirty_) {
        dirty_ = false;
        work_out();
    }

    const float l = built_in::dsp::clean(in[0]);
    const float r = right_.is_connected() ? built_in::dsp::clean(in[1]) : l;
    out[0] = sides_[0].run(l, d_, dc_pole_, tape_cut_, tone_cut_);
    out[1] = sides_[1].run(r, d_, dc_pole_, tape_cut_, tone_cut_);
}

} // namespace drive
