#include "modules/filter/flt_classic.hpp"

#include "modules/filter/pitch.hpp"

#include <cmath>

namespace rovivev::modules::filter::flt_classic {

using legacy::clip;

float cutoff_factor_of(float freq) {
    // 1382.3008 = 440 pi: the coefficient of 440 * 2^((v - 60)/12) Hz at 96 kHz.
    return static_cast<float>(
        std::sin(1382.3008 * std::exp2((double(freq) - 60.0) / 12.0) / 96000.0));
}

void FltClassic::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!on_) {
        out[0] = clip(in[0]);
        return;
    }
    float st = pitch_semitones(in[1], mod_lev_, in[2], ctx.pitch, kbt_);
    float h = std::fmin(std::exp2(st / 12.0f) * w_, 0.69f);
    // A cubic for e^(-2h), the pole at the 96 kHz reference rate.
    float c = std::fmax(0.0f, 1.0f - 2.0f * h + 2.0f * h * h - 1.3333334f * h * h * h);
    if (ctx.rate != 96000.0f)
        c = static_cast<float>(std::pow(double(c), legacy::reference_rate / ctx.rate));
    float g = 0.47f + 0.13f * std::fmin(2.0f * c, 1.0f);

    // Soft saturation of the input with the resonance feedback.
    float u = clip(in[0] - 8.0f * r_ * y_[3]);
    float a = 0.390625f * (u - clip(std::fmin(u * u, legacy::clip_hi) * u) / 3.0f);

    float y1 = clip(a + c * (y_[0] - clip(a)));
    float p1 = y1 + g * y_[0];
    float y2 = clip(p1 + c * (y_[1] - clip(p1)));
    float p2 = y2 + g * y_[1];
    float p3 = p2 + c * (y_[2] - clip(p2));
    float y3 = clip(p3);
    float y4 = clip(p3 + c * (y_[3] - y3));
    y_ = {y1, y2, y3, y4};
    out[0] = roll_ == 0 ? clip(p2) : roll_ == 1 ? y3 : y4;
}

KEL_FRAMES_BY_TICK(FltClassic, 3, 1)

void FltClassic::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        w_ = cutoff_factor_of(v);
        break;
    case 1:
        mod_lev_ = v;
        break;
    case 2:
        kbt_ = v;
        break;
    case 3:
        r_ = numeric::clamp(v, 0.0f, 127.0f) * 137.0f * 256.0f / 8388608.0f;
        break;
    case 4:
        roll_ = legacy::byte_max(v, 2);
        break;
    case 5:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void FltClassic::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, cutoff_move(in[1], mod_lev_));
}

} // namespace rovivev::modules::filter::flt_classic
