#include "modules/faust/moog_lp.hpp"

#include "modules/faust/built_in.hpp"

#include <cmath>

namespace rovivev::modules::faust::moog_lp {

namespace {

// Highest resonance; at 1 the loop would self-oscillate for good.
constexpr float res_limit = 0.999999f;
// The Freq knob's lowest value.
constexpr float lowest_freq = 20.0f;

// The stage coefficient for a Freq of w radians per sample. Each stage is
// c/(1 - (1 - c) z^-1); above c = 1 its gain near half the rate passes 1, and
// the fed-back loop's gain there, 4*res*r^4 with r = c/(2 - c), grows with it.
// The top is the coefficient whose whole filter has gain 1 at half the rate,
// r^4 = 1/(1 + 4*res): from 1 without resonance down to 0.8 at full
// resonance, where the loop is still far from ringing for good. Below nine
// tenths of the top the coefficient is w as it stands; above, it bends
// smoothly towards the top, so Freq keeps acting up to the end of its range.
float stage_coef(float w, float res) {
    const float r = std::sqrt(std::sqrt(1.0f / (1.0f + 4.0f * res)));
    const float top = 2.0f * r / (1.0f + r);
    const float bend = 0.1f * top;
    const float knee = top - bend;
    if (!(w > knee))
        return w;
    const float u = (w - knee) / bend;
    return knee + bend * u / (1.0f + u);
}

} // namespace

MoogLP::MoogLP(const Context& ctx) : MoogLP(ctx, spec_at(kind_index("faust/MoogLP"))) {}

MoogLP::MoogLP(const Context& ctx, const spec::Spec& s)
    : keys_(s.inputs), rate_(ctx), two_pi_over_fs_(2.0f * pi / rate_.fs) {
    const auto knobs = default_knobs<2>(s);
    freq_ = knobs[0];
    res_ = knobs[1];
    update();
}

void MoogLP::update() {
    const float res = numeric::clamp(res_, 0.0f, res_limit);
    // Below the knob's lowest frequency the stages would turn into integrators
    // that store up the input; above 0.45 of the rate there is nothing left to move.
    const float freq = std::fmin(std::fmax(freq_, lowest_freq), 0.45f * rate_.fs);
    c_ = stage_coef(two_pi_over_fs_ * freq, res);
    p_ = 1.0f - c_;
    q_ = -4.0f * res;
    const float c2 = c_ * c_;
    c4_ = c2 * c2;
}

void MoogLP::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        store_knob(freq_, value);
        break;
    case 1:
        store_knob(res_, value);
        break;
    default:
        return;
    }
    update();
}

void MoogLP::reset() {
    s1_ = s2_ = s3_ = s4_ = 0.0f;
    y_prev_ = 0.0f;
}

void MoogLP::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = numeric::finite_or_zero(keys_.read(in, 0, ctx));
    s1_ = x + q_ * y_prev_ + p_ * s1_;
    s2_ = s1_ + p_ * s2_;
    s3_ = s2_ + p_ * s3_;
    s4_ = s3_ + p_ * s4_;
    const float y = c4_ * s4_;
    y_prev_ = y;
    if (!out.empty())
        out[0] = y;
}

} // namespace rovivev::modules::faust::moog_lp
