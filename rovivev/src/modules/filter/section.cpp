/*
 * Provides the state-variable filter core used by several filters. step advances a Section by one
 * sample and returns its raw responses, pick scales one of them for output, and output joins the
 * two. A section must be stepped once per sample, in order.
 */
#include "modules/filter/section.hpp"

#include "modules/legacy/conventions.hpp"

namespace rovivev::modules::filter::flt_nord {

using legacy::clip;

// False means the knob was not taken, so a caller can handle its own.
bool SvfKnobs::set(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        cutoff = v;
        break;
    case 1:
        pitch_mod = v;
        break;
    case 2:
        kbt = v;
        break;
    case 3:
        gc = legacy::flag(v);
        break;
    case 4:
        res = v;
        break;
    case 5:
        slope = legacy::flag(v);
        break;
    case 6:
        on = legacy::flag(v);
        break;
    default:
        return false;
    }
    return true;
}

Step step(Section& s, float h, float f, float v, bool notch) {
    float a = (s.h0 + h) / 2.0f; // the input averaged with the previous sample's
    float c = s.lp + f * s.bp;
    float u = clip(a - c - v * s.bp);
    Step out{s.lp, clip(c), clip(s.bp + 4.0f * f * u), 0.0f};
    float p = notch ? clip(c) + u : (1.0f - f) * u;
    out.hp = clip(p - 0.9f * s.hp);
    s.h0 = clip(h);
    s.lp = out.lp;
    s.bp = out.bp;
    s.hp = out.hp;
    return out;
}

float pick(Type type, const Step& st, float f) {
    switch (type) {
    case Type::lowpass:
        // Adding two successive low values cancels at half the sample rate.
        return clip(st.lp_old + st.lp);
    case Type::bandpass:
        return clip((1.0f - f) * st.bp);
    default:
        return clip(4.0f * st.hp);
    }
}

float output(Type type, Section& s, float x, float f, float v) {
    // The input is halved because the low-pass output adds two samples: a steady x settles at x /
    // 2 and sums to x.
    return pick(type, step(s, x / 2.0f, f, v, type == Type::notch), f);
}

} // namespace rovivev::modules::filter::flt_nord
