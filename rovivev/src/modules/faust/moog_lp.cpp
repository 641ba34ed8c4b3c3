#include "modules/faust/moog_lp.hpp"

#include "modules/faust/built_in.hpp"

#include <cmath>

namespace rovivev::modules::faust::moog_lp {

namespace {

// Highest resonance; at 1 the loop would self-oscillate for good.
constexpr float res_limit = 0.999999f;
// The Freq knob's lowest value.
constexpr float lowest_freq = 20.0f;

// Largest stage coefficient that keeps the loop stable for this resonance.
// Each stage's gain at half the sample rate is r = c/(2 - c), and the loop
// (gain 4*res*r^4 there) would grow without end at 1; it is kept at 0.9 or
// below, and r at 19 or below so that no stage pole reaches -1.
float stable_coef(float res) {
    float r = 19.0f;
    if (res > 0.0f)
        r = std::fmin(r, std::sqrt(std::sqrt(0.9f / (4.0f * res))));
    return 2.0f * r / (1.0f + r);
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
    // that store up the input.
    const float freq = std::fmax(freq_, lowest_freq);
    c_ = std::fmin(two_pi_over_fs_ * freq, stable_coef(res));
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
    const float x = keys_.read(in, 0, ctx);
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
