/*
 * Filters with one state-variable section whose coefficient changes only with the cutoff knob or
 * the rate, then picks one response by type.
 */
#include "modules/filter/flt_static.hpp"

#include <cmath>

namespace rovivev::modules::filter::flt_static {

using legacy::clip;

void FltStatic::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Returning here freezes the section, so switching on continues from the old state.
    if (!on_) {
        out[0] = clip(in[0]);
        return;
    }
    float f = std::fmin(cache_.get(cutoff_, ctx.rate) / 2.0f, 0.63682f);
    float d = res_ < 127.0f ? 1.0f - res_ / 128.0f : 0.0f;
    float q = d * d;
    float v = q * (1.0f - f);
    float gin = gc_ ? 0.5f * d : 0.5f;
    // For type 1 below about knob 37.5, where d * d exceeds 0.5, the damping itself sets the gain
    // and gc_ has no effect.
    if (type_ == 1 && q > 0.5f)
        gin = q;
    else if (type_ == 2)
        gin *= 1.0f - f - f * f;
    flt_nord::Step s = flt_nord::step(section_, gin * in[0], f, v, false);
    out[0] = flt_nord::pick(static_cast<flt_nord::Type>(type_), s, f);
}

KEL_FRAMES_BY_TICK(FltStatic, 1, 1)

void FltStatic::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        cutoff_ = v;
        break;
    case 1:
        res_ = v;
        break;
    case 2:
        type_ = legacy::byte_max(v, 2);
        break;
    case 3:
        on_ = legacy::flag(v);
        break;
    case 4:
        gc_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

} // namespace rovivev::modules::filter::flt_static
