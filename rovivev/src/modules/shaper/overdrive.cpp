/*
 * Sends the input through the same polynomial twice, removes DC and mixes the result with the dry
 * signal. The type sets how drive acts: as gain before the polynomial or, for the fourth type, as
 * feedback of the last shaped value. These states carry over between samples, so tick has to run
 * once per sample.
 */
#include "modules/shaper/overdrive.hpp"

#include "modules/legacy/conventions.hpp"

#include <algorithm>

namespace rovivev::modules::shaper::overdrive {

using legacy::clip;

namespace {

struct Type {
    float x, y, z;
    float asymmetry;
};
constexpr Type types[4] = {
    {0, 0.25f, 0, 0.11158f},
    {64, 0.5f, 0, 0.11158f},
    {127, 1.0f, 0, 0.11158f},
    {48, 0, 0.75f, 0.05623f},
};

} // namespace

void Overdrive::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = in[0];
    const Type& t = types[type_];
    float d = numeric::clamp(drive_ + 4.0f * drive_mod_ * in[1], 0.0f, legacy::clip_hi);

    // The shaping polynomial p(y) = y ((E y^2 + phi) y^2 + l).
    float e = -t.x / 512.0f - 0.15006f;
    float l = 5.0f * e * e - 3.0f * e + 1.0f;
    float phi = -20.0f * e * e + 4.0f * e;
    float big_e = 16.0f * e * e;
    auto p = [&](float y) { return y * ((big_e * y * y + phi) * y * y + l); };

    float asym = asymmetric_ ? t.asymmetry : 0.0f;
    float m = t.z * d / 2.0f;
    float pre = clip(m * s1_ + (1.0f - m) * x);
    // With asymmetry on, a zero input gives -asym, a constant offset that the DC blocker below
    // takes out.
    float u = clip(pre + asym * (pre * pre - 1.0f));
    // At zero drive the gain 4 / l^2 cancels the slope l of p used twice, so small signals come
    // out as 4u and the 0.25 below restores u.
    float v = clip(16.0f * (1.0f / (4.0f * l * l) + t.y * d) * u);
    float w = clip(p(v));
    s1_ = clip(p(w));

    // DC blocker near 7.29 Hz.
    float k = 45.7763671875f * ctx.dt;
    float s3_old = s3_;
    s2_ = clip(s2_ + k * s3_old);
    float h = clip(0.25f * s1_ - s2_ - 2.0f * s3_old);
    s3_ = clip(s3_old + k * h);

    // Tested only after the states are updated, so they keep following the input while bypassed.
    if (!on_) {
        out[0] = x;
        return;
    }
    // Drive 0 is fully dry; 0.5 gives a quarter dry and three quarters wet.
    float a = (1.0f - d) * (1.0f - d);
    out[0] = clip(a * x + (1.0f - a) * h);
}

KEL_FRAMES_BY_TICK(Overdrive, 2, 1)

void Overdrive::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        drive_mod_ = v;
        break;
    case 1:
        drive_ = v;
        break;
    case 2:
        on_ = legacy::flag(v);
        break;
    case 3:
        type_ = std::min(numeric::sat_cast<unsigned>(v), 3u);
        break;
    case 4:
        asymmetric_ = v < 0.5f;
        break;
    default:
        break;
    }
}

void Overdrive::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(1, 1, 512.0f * drive_mod_ * in[1]);
}

} // namespace rovivev::modules::shaper::overdrive
