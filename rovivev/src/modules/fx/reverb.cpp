/*
 * Computes a stereo reverb in one circular memory. offsets_for turns room mode and sample rate
 * into distances from a moving position, update derives the coefficients from the knobs, and tick
 * reads the output taps, runs the stages in a fixed order and steps the position back. A value
 * written at offset n is therefore found at n + 1 on the next tick, so stages pass audio on just
 * by leaving it in memory. tick refreshes offsets and coefficients when the mode or rate differs
 * from the cached one.
 */
#include "modules/fx/reverb.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace rovivev::modules::fx::reverb {

using legacy::clip;

namespace {

constexpr float sizes[4] = {0.78f, 0.98f, 1.19f, 1.31f};

// The 96 kHz offset of constant k for room size v.
double n_of(double k, float v) {
    // Only the part beyond 1200 scales with the room: k = 110 and v = 0.78 give floor(85.8 + 1200)
    // = 1285. The largest offset, the tank end at v = 1.31, is 30804, or 61608 at 192 kHz, which
    // still fits the 65536 cells.
    return std::floor(k * static_cast<double>(v) + 1200.0);
}

// A 96 kHz offset moved to the running rate.
unsigned at_rate(double n, float rate) {
    return numeric::sat_round<unsigned>(n * static_cast<double>(rate) / 96000.0);
}

constexpr float tap_gain = 0.3f;
constexpr float g_in = 0.63f;
constexpr float g_in_rest = 0.6031f; // 1 - 0.63^2

} // namespace

Offsets offsets_for(unsigned mode, float rate) {
    const float v = sizes[std::min(mode, 3u)];
    auto n = [&](double k) { return n_of(k, v); };
    auto r = [&](double n96) { return at_rate(n96, rate); };
    Offsets o;
    o.input = r(143);
    o.predelay = r(1203);
    // Diffuser 1 reads the cell just before diffuser 2's write. At lower rates both may round to
    // one cell, which works because tick reads it before writing it.
    o.d1_read = r(n(110) - 1);
    o.d2_write = r(n(110));
    o.d2_read = r(n(255));
    o.d3_read = r(n(532) - 1);
    o.d4_write = r(n(532));
    o.d4_read = r(n(921));
    o.cross1 = r(n(1000));
    o.a_in = r(n(1004));
    o.a_read = r(n(1677) - 1);
    o.a_mod = r(n(1677) - 127);
    o.c_in = r(n(4425));
    o.c_read = r(n(6726));
    o.damp1 = r(n(7300));
    o.cross2 = r(n(11651));
    o.b_in = r(n(11655));
    o.b_read = r(n(12393));
    o.b_mod = r(n(12393) - 127);
    o.d_in = r(n(15080));
    o.d_read = r(n(17536));
    o.damp2 = r(n(18600));
    o.tank_end = r(n(22599));
    o.left = {r(std::floor(12398.0 * static_cast<double>(v) + 1310.0)),
              r(n(3589)),
              r(n(6307)),
              r(n(8992)),
              r(n(15537)),
              r(n(18693)),
              r(n(21432))};
    o.right = {r(n(1680)),  r(n(5403)),  r(n(7347)), r(n(10589)),
               r(n(14470)), r(n(17021)), r(n(19561))};
    return o;
}

module::Box Reverb::create(const Context&) {
    std::unique_ptr<float[]> memory(new (std::nothrow) float[memory_size]());
    if (!memory)
        return nullptr;
    return legacy::make_nothrow<Reverb>(std::move(memory));
}

void Reverb::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
    case 1:
        (knob == 0 ? time_ : bright_) = value;
        // Before the first tick the cached rate is NaN and there is nothing to compute with; that
        // tick calls update itself.
        if (std::isfinite(cached_rate_))
            update(cached_rate_);
        break;
    case 2: {
        mix_ = value;
        // Knob 127 counts as a full 1 so that dry can reach 0. At 64 both gains are 1; at 32 dry
        // stays 1 and wet is 0.5 cubed, 0.125.
        const float a = value >= 127.0f ? 1.0f : value / 128.0f;
        const float w = std::fmin(2.0f * a, 1.0f);
        const float d = std::fmin(2.0f * (1.0f - a), 1.0f);
        wet_ = w * w * w;
        dry_ = d * d * d;
        break;
    }
    case 3:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void Reverb::set_mode(std::size_t mode, std::uint8_t value) {
    // Only stores the choice; the next tick notices the change, clears the memory and moves the
    // offsets.
    if (mode == 0)
        mode_ = std::min<unsigned>(value, 3);
}

void Reverb::update(float rate) {
    const double v = sizes[std::min(mode_, 3u)];
    const double t = static_cast<double>(time_) / 127.0;
    double b = 0.0;
    // A time of 0 leaves b at 0, which avoids the division and stops the tank from recirculating.
    if (t > 0.0) {
        const double tank = n_of(22599, static_cast<float>(v)) - 1200.0;
        // One turn of the tank meets b six times: once in each damping filter and squared in each
        // cross-feed. Low frequencies thus fall by 60 dB in about 3 (mode + 1) t seconds, 3 s for
        // mode 0 at knob 127, where b is about 0.93.
        b = std::pow(10.0, -tank / (576000.0 * (mode_ + 1) * t));
    }
    const double ratio = 96000.0 / static_cast<double>(rate);
    const double c = static_cast<double>(bright_) * 99.0 / 127.0 + 1.0;
    const double e = std::pow(1.0 - 0.007 * c, ratio);
    // The exponent keeps the filter's decay per second the same at each rate. At brightness 127, c
    // is 100 and the base is about 0; fmax stops rounding from making it negative, which would
    // give NaN for a fractional exponent.
    const double f = std::pow(std::fmax(1.0 - 0.01 * c, 0.0), ratio);
    b_ = static_cast<float>(b);
    in_a_ = static_cast<float>(1.0 - e);
    in_e_ = static_cast<float>(e);
    damp_a_ = static_cast<float>((1.0 - f) * b);
    damp_f_ = static_cast<float>(f);
    d1_ = static_cast<float>(std::clamp(0.75 * b + 0.4, 0.45, 0.62));
    d2_ = static_cast<float>(std::clamp(0.55 * b + 0.25, 0.3, 0.48));
    // The phase moves by 96000 * 87 / 4194304, about 1.99 per second, so its span of 2 takes about
    // one second at any rate.
    mod_step_ = static_cast<float>(ratio * 87.0 / 4194304.0);
    mod_depth_ = static_cast<float>(76.0 * static_cast<double>(rate) / 96000.0);
}

void Reverb::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float rate = ctx.rate;
    // Written as a negated equality so that the initial NaN rate also counts as a change.
    if (mode_ != cached_mode_ || !(rate == cached_rate_)) {
        if (mode_ != cached_mode_) {
            // Old audio is dropped only for a new room; a rate change alone keeps the memory's
            // content.
            std::fill_n(memory_.get(), memory_size, 0.0f);
            u_ = y1_ = y2_ = 0.0f;
        }
        offsets_ = offsets_for(mode_, rate);
        cached_mode_ = mode_;
        cached_rate_ = rate;
        update(rate);
    }
    const Offsets& o = offsets_;

    // Output taps, read before anything of this sample is written.
    const float g = tap_gain * b_;
    float sl = tap_gain * cell(o.left[0]);
    float sr = tap_gain * cell(o.right[0]);
    for (std::size_t i = 1; i < 7; ++i) {
        // Taps alternate in sign, and the right side uses the opposite sign of the left.
        const float sign_l = (i % 2 == 1) ? -1.0f : 1.0f;
        sl += sign_l * g * cell(o.left[i]);
        sr += -sign_l * g * cell(o.right[i]);
    }

    // Cross-feed of the diffused input into both tank halves.
    const float b2 = b_ * b_;
    const float diffused = cell(o.cross1);
    // The end of the second half returns here and the end of the first half enters at cross2,
    // closing the loop. The diffused input is read once beforehand, as this write replaces it.
    cell(o.cross1) = clip(diffused + b2 * cell(o.tank_end));
    cell(o.cross2) = clip(diffused + b2 * cell(o.cross2));

    // Damping low-passes; the loop gain sits in their coefficient.
    y1_ = clip(damp_a_ * cell(o.damp1) + damp_f_ * y1_);
    cell(o.damp1) = y1_;
    y2_ = clip(damp_a_ * cell(o.damp2) + damp_f_ * y2_);
    cell(o.damp2) = y2_;

    // Input filter into the pre-delay.
    u_ = clip(in_a_ * (in[0] + in[1]) / 2.0f + in_e_ * u_);
    cell(o.input) = u_;

    // Input diffusers.
    const float x = cell(o.predelay);
    float d = cell(o.d1_read);
    // All-pass form: the output is d - g x and the stored value x + g y, written out as g d + (1 -
    // g^2) x.
    cell(o.predelay) = clip(g_in * d + g_in_rest * x);
    float y = d - g_in * x;
    d = cell(o.d2_read);
    cell(o.d2_write) = clip(g_in_rest * y - g_in * d);
    y = d + g_in * y;
    d = cell(o.d3_read);
    // This cell ends diffuser 2 and begins diffuser 3, so its old value must be read first.
    cell(o.d2_read) = clip(g_in * d + g_in_rest * y);
    y = d - g_in * y;
    d = cell(o.d4_read);
    cell(o.d4_write) = clip((1.0f - d1_ * d1_) * y - d1_ * d);
    cell(o.d4_read) = clip(d + d1_ * y);

    // Tank diffusers in the order A, B, C, D.
    auto tank = [&](unsigned at_in, unsigned at_read, float k) {
        const float tx = cell(at_in);
        const float td = cell(at_read);
        cell(at_in) = clip((1.0f - k * k) * tx + k * td);
        // The output replaces the sample just read and drifts on through the memory to the next
        // stage.
        cell(at_read) = clip(td - k * tx);
    };
    tank(o.a_in, o.a_read, d1_);
    tank(o.b_in, o.b_read, d1_);
    tank(o.c_in, o.c_read, -d2_);
    tank(o.d_in, o.d_read, -d2_);

    // A triangle sweep shortens and lengthens diffusers A and B.
    phase_ += mod_step_;
    if (phase_ >= 1.0f)
        phase_ -= 2.0f;
    // The absolute value makes a triangle, continuous where the phase wraps from 1 to -1. At 96
    // kHz it spans 0 to 76 samples.
    const float a = std::fabs(phase_) * mod_depth_;
    const unsigned i = numeric::sat_cast<unsigned>(a);
    const float r = a - static_cast<float>(i);
    for (unsigned m : {o.a_mod, o.b_mod})
        cell(m) = clip((1.0f - r) * cell(m - i) + r * cell(m - i - 1));

    // The 16-bit wrap from 0 to 65535 matches the mask in cell.
    position_ = static_cast<std::uint16_t>(position_ - 1);

    // The tank has run either way, so switching on again brings in a current tail.
    if (on_) {
        out[0] = clip(dry_ * in[0] + wet_ * clip(sl));
        out[1] = clip(dry_ * in[1] + wet_ * clip(sr));
    } else {
        out[0] = in[0];
        out[1] = in[1];
    }
}

KEL_FRAMES_BY_TICK(Reverb, 2, 2)

} // namespace rovivev::modules::fx::reverb
