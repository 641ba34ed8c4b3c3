#include "modules/faust/comb.hpp"

#include "modules/faust/built_in.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::faust::comb {

namespace {

constexpr std::uint32_t mask = Comb::line_length - 1;

} // namespace

Comb::Comb(const Context& ctx) : Comb(ctx, spec_at(kind_index("faust/Comb"))) {}

Comb::Comb(const Context& ctx, const spec::Spec& s)
    : keys_(s.inputs), rate_(ctx), pi_over_fs_(pi / rate_.fs), max_fc_(0.45f * rate_.fs),
      knobs_(default_knobs<knob_count>(s)) {
    update_gains();
}

void Comb::set_param(std::size_t knob, float value) {
    if (knob >= knobs_.size())
        return;
    store_knob(knobs_[knob], value);
    if (knob == Knob::combs)
        update_gains();
}

// Comb k sounds while Combs > k. The sums are scaled down by the square root
// of the number of combs in them; a count below one divides by one.
void Comb::update_gains() {
    const float n = knobs_[Knob::combs];
    out_gain_ = 1.0f / std::sqrt(std::fmax(n, 1.0f));
    left_gain_ = 1.0f / std::sqrt(std::fmax(std::ceil(n / 2.0f), 1.0f));
    right_gain_ = 1.0f / std::sqrt(std::fmax(std::floor(n / 2.0f), 1.0f));
    right_takes_even_ = n <= 1.0f; // a single comb sounds on both sides
}

void Comb::reset() {
    freq_s_ = spread_s_ = feedback_s_ = damp_s_ = mix_s_ = fm_s_ = track_s_ = Smoother{};
    for (Line& line : lines_) {
        std::fill(line.y.begin(), line.y.end(), 0.0f);
        line.r_prev = 0.0f;
        line.l_prev = 0.0f;
    }
    write_ = 0;
}

void Comb::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = numeric::finite_or_zero(keys_.read(in, 0, ctx));
    const float v = numeric::finite_or_zero(keys_.read(in, 1, ctx));
    const float m = numeric::finite_or_zero(keys_.read(in, 2, ctx));

    const float freq = freq_s_.step(knobs_[Knob::freq], rate_);
    const float spread = spread_s_.step(knobs_[Knob::spread], rate_);
    const float fb = feedback_s_.step_percent(knobs_[Knob::feedback], rate_);
    const float damp = damp_s_.step_percent(knobs_[Knob::damp], rate_);
    const float mix = mix_s_.step_percent(knobs_[Knob::mix], rate_);
    const float fm = fm_s_.step(knobs_[Knob::fm], rate_);
    const float track = track_s_.step(knobs_[Knob::track], rate_);

    const float octaves = v * track + m * fm;
    // Damping low-pass, shared by all combs; written without 1/a so that a
    // cutoff that underflows to 0 holds the filter instead of dividing by 0.
    const float fc = std::fmin(20000.0f * std::exp2(-6.0f * damp), max_fc_);
    const float a = std::tan(pi_over_fs_ * fc);
    const float a_plus = a + 1.0f;
    const float a_minus = a - 1.0f;
    // How much input each comb takes; feedback beyond +-1 (out of its range) takes none.
    const float fed_in = std::sqrt(std::fmax(1.0f - fb * fb, 0.0f)) * x;

    const float count = knobs_[Knob::combs];
    float all = 0.0f;
    float even = 0.0f;
    float odd = 0.0f;
    for (std::size_t k = 0; k < comb_count; ++k) {
        Line& line = lines_[k];
        const float step = static_cast<float>(k) * spread / 12.0f;
        // fmax passes over a NaN; the clamp keeps every read inside the line.
        const float f = std::fmax(freq * std::exp2(octaves + step), 10.0f);
        const float d = numeric::clamp(rate_.fs / f, min_delay, max_delay) - 1.0f;
        const auto i = static_cast<std::uint32_t>(d);
        const float phi = d - static_cast<float>(i);
        const float r =
            (1.0f - phi) * line.y[(write_ - 1 - i) & mask] + phi * line.y[(write_ - 2 - i) & mask];
        const float l = (a * (r + line.r_prev) - a_minus * line.l_prev) / a_plus;
        line.r_prev = r;
        line.l_prev = l;
        const float y = 20.0f * std::tanh(0.05f * (fb * l + fed_in));
        line.y[write_] = y;
        if (count > static_cast<float>(k)) {
            all += y;
            (k % 2 == 0 ? even : odd) += y;
        }
    }
    write_ = (write_ + 1) & mask;

    const float dry = x * (1.0f - mix);
    const float wet[3] = {all * out_gain_, even * left_gain_,
                          (right_takes_even_ ? even : odd) * right_gain_};
    for (std::size_t o = 0; o < out.size() && o < 3; ++o)
        out[o] = wet[o] * mix + dry;
}

} // namespace rovivev::modules::faust::comb
