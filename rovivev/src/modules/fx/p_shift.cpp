/*
 * Changes pitch by reading a delay line at a steadily moving delay, which plays the stored signal
 * faster or slower. tick writes the input, turns knobs and modulation into a speed ratio and hands
 * it to two_taps, which advances the phase and mixes two reads. The line and phase_ are the
 * running state, and reset clears them together while the knob settings stay.
 */
#include "modules/fx/p_shift.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <cmath>

namespace rovivev::modules::fx::p_shift {

using legacy::clip;

namespace {

// The floating remainder of y by 2, made non-negative.
double mod2(double y) {
    const double r = std::fmod(y, 2.0);
    return r < 0.0 ? r + 2.0 : r;
}

} // namespace

double two_taps(const DelayLine& line, double& phase, double v, unsigned d, float rate) {
    const double k = 24000.0 / rate;
    // Rate and d cancel against len, so a tap's delay changes by about 1 - v samples per sample:
    // at v = 2 it shrinks by about one, and at v = 1 it stands still.
    const double step = std::exp2(3.0 - d) * (v - 1.0) / -1200.0 * k;
    phase = mod2(phase + step + 1.0) - 1.0;
    const double phase2 = mod2(phase + 2.0) - 1.0;
    const double len = std::exp2(d) * 1206.5 * rate / 96000.0;
    const double a = line.read_cubic(static_cast<float>((phase + 1.0) * len * 0.5));
    const double b = line.read_cubic(static_cast<float>((phase2 + 1.0) * len * 0.5));
    // A tap's weight is 0 where its phase wraps, which hides the jump in delay; the other tap then
    // has weight 1.
    return (1.0 - phase * phase) * a + (1.0 - phase2 * phase2) * b;
}

module::Box PShift::create(const Context&) {
    return legacy::make_with_line<PShift>(line_size);
}

void PShift::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        semi_ = value;
        break;
    case 1:
        fine_ = value;
        break;
    case 2:
        pitch_mod_ = value;
        break;
    case 3:
        delay_ = legacy::byte_max(value, 3);
        break;
    case 4:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void PShift::reset() {
    line_.clear();
    phase_ = 0.0;
}

float PShift::depth() const {
    return std::fmin(pitch_mod_ / 128.0f, 1.0f);
}

void PShift::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = clip(in[0]);
    line_.write(x);
    // Four steps of semi_ make a semitone, so 76 is 3 semitones up; fine_ needs 128 steps for one.
    const double semitones = (std::round(static_cast<double>(semi_)) - 64.0) / 4.0 +
                             (std::round(static_cast<double>(fine_)) - 64.0) / 128.0 +
                             128.0 * in[1] * depth();
    const double mix = two_taps(line_, phase_, std::exp2(semitones / 12.0), delay_, ctx.rate);
    out[0] = on_ ? static_cast<float>(clip(-mix)) : x;
}

KEL_FRAMES_BY_TICK(PShift, 2, 1)

void PShift::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // Counted in steps of knob 0, four to a semitone, hence 4 * 128 = 512.
    report(0, 1, 512.0f * in[1] * depth());
}

} // namespace rovivev::modules::fx::p_shift
