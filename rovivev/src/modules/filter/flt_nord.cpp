/*
 * Filters through one state-variable section, or two in series for the steeper slope, with the
 * coefficient and the resonance worked out afresh on each sample. knob_moves repeats the pitch sum
 * of tick to show what the modulation does to the knobs, so a change to the tick formulas must be
 * matched there.
 */
#include "modules/filter/flt_nord.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rovivev::modules::filter::flt_nord {

using legacy::clip;

void FltNord::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float st = pitch_semitones(in[1], knobs_.pitch_mod, in[2], ctx.pitch, knobs_.kbt);
    float k = cache_.get(knobs_.cutoff, ctx.rate);
    // Linear FM adds straight to the coefficient.
    float f = std::fmin(std::fabs(4.0f * fm_lin_ * in[3] + pitch_factor(st) * k * 0.5f), 0.63682f);
    float r = clip(knobs_.res + 4.0f * res_mod_ * in[4]);
    // At full resonance the notch keeps a damping factor of 0.5, the other types 0.01.
    float d = clip(1.0f - (type_ == Type::notch ? 0.5f : 0.99f) * r);
    bool two = knobs_.slope && type_ != Type::notch;
    // Two sections multiply their peaks, so damping falls more slowly: d = 0.5 gives 0.354 here
    // instead of 0.25.
    float q = two ? std::fmax(0.70710677f * d, d * d) : d * d;
    float v = (1.0f - f) * q;
    float x = clip((knobs_.gc ? d : 1.0f) * in[0]);
    float y = two ? output(type_, second_, output(type_, first_, x, f, v), f, v)
                  : output(type_, second_, x, f, v);
    out[0] = knobs_.on ? y : clip(in[0]);
}

KEL_FRAMES_BY_TICK(FltNord, 5, 1)

void FltNord::set_param(std::size_t knob, float v) {
    // Knobs 0 to 6 are taken by the shared set; the switch sees the rest.
    if (knobs_.set(knob, v))
        return;
    switch (knob) {
    case 7:
        fm_lin_ = v;
        break;
    case 8:
        type_ = static_cast<Type>(legacy::byte_max(v, 3));
        break;
    case 9:
        res_mod_ = v;
        break;
    default:
        break;
    }
}

void FltNord::knob_moves(std::span<const float> in, const Context& ctx, module::KnobReport report) {
    report(0, 1, cutoff_move(in[1], knobs_.pitch_mod));

    // Linear FM as the semitones that give the same coefficient.
    float st = pitch_semitones(in[1], knobs_.pitch_mod, in[2], ctx.pitch, knobs_.kbt);
    double angle = std::fmin(std::numbers::pi * knobs_.cutoff / ctx.rate, std::numbers::pi / 2);
    double w = std::exp2(st / 12.0) * std::sin(angle);
    // The arcsine turns each coefficient back into an angle proportional to frequency, so a
    // doubled angle reports 12 semitones. A zero angle has no logarithm and reports -128.
    double a1 = std::asin(std::fmin(std::fabs(w), 0.63682));
    double a2 = std::asin(std::fmin(std::fabs(w + 4.0 * fm_lin_ * in[3]), 0.63682));
    float semis = -128.0f;
    if (a1 > 0.0 && a2 > 0.0)
        semis = static_cast<float>(std::clamp(12.0 * std::log2(a2 / a1), -128.0, 128.0));
    report(0, 3, semis);

    report(4, 4, 512.0f * res_mod_ * in[4]);
}

} // namespace rovivev::modules::filter::flt_nord
