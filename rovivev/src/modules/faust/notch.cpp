#include "modules/faust/notch.hpp"

#include "modules/faust/built_in.hpp"

#include <cmath>

namespace rovivev::modules::faust::notch {

Notch::Notch(const Context& ctx) : Notch(ctx, spec_at(kind_index("faust/Notch"))) {}

Notch::Notch(const Context& ctx, const spec::Spec& s)
    : keys_(s.inputs), rate_(ctx), pi_over_fs_(pi / rate_.fs), max_fc_(0.45f * rate_.fs),
      knobs_(default_knobs<knob_count>(s)) {}

void Notch::set_param(std::size_t knob, float value) {
    if (knob < knobs_.size())
        store_knob(knobs_[knob], value);
}

void Notch::reset() {
    freq_s_ = width_s_ = depth_s_ = fm_s_ = track_s_ = Smoother{};
    first_ = second_ = Section{};
}

void Notch::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = numeric::finite_or_zero(keys_.read(in, 0, ctx));
    const float v = numeric::finite_or_zero(keys_.read(in, 1, ctx));
    const float m = numeric::finite_or_zero(keys_.read(in, 2, ctx));

    const float freq = freq_s_.step(knobs_[Knob::freq], rate_);
    const float width = width_s_.step(knobs_[Knob::width], rate_);
    const float depth = depth_s_.step_percent(knobs_[Knob::depth], rate_);
    const float fm = fm_s_.step(knobs_[Knob::fm], rate_);
    const float track = track_s_.step(knobs_[Knob::track], rate_);

    // fmax and fmin pass over a NaN, so the cutoff always stays in range.
    const float fc = std::fmin(std::fmax(freq * std::exp2(m * fm + v * track), 10.0f), max_fc_);
    const float g = std::tan(pi_over_fs_ * fc);
    // Damping from the width in octaves (0.3465736 = ln 2 / 2). A negative
    // width would undamp the sections and counts as 0; beyond 32 octaves the
    // notch already spans every frequency, and sinh would overflow.
    const float k = 2.0f * std::sinh(0.3465736f * numeric::clamp(width, 0.0f, 32.0f));
    const float den = 1.0f + g * (g + k);

    const float bp1 = first_.step(x, g, den);
    const float bp2 = second_.step(x - k * bp1, g, den);
    const bool steep = numeric::sat_cast<std::int32_t>(knobs_[Knob::steep]) != 0;
    const float band = steep ? k * (bp1 + bp2) : k * bp1;

    if (out.size() > 0)
        out[0] = x - depth * band;
    if (out.size() > 1)
        out[1] = depth * band;
}

} // namespace rovivev::modules::faust::notch
