/*
 * Advances one phase per sample and derives four waveforms from it, smoothing their jumps and
 * corners. cross() moves the phase and records where in the sample each discontinuity fell; a sync
 * splits the sample into two such stretches with a reset between them. The recorded events then
 * correct the previous and the current naive values, and the previous one is sent out. Events must
 * be cleared before the first cross() of a sample, or old ones would be applied again.
 */
#include "modules/kel/vco.hpp"

#include <cmath>

namespace rovivev::modules::kel::vco {

float cross(Events& ev, float h, float b, float c, float e, float inc, float w) {
    const float l = h + b;
    if (b != 0.0f) {
        const float u = b > 0.0f ? 1.0f : -1.0f;
        // The triangle's slope turns from -4 to 4 per cycle at the wrap. Running backwards
        // reverses both the slopes and their order, so the change keeps its sign, hence fabs.
        const float corner = 8.0f * std::fabs(inc);
        // One end of the stretch is left out, so an edge exactly where two stretches meet is
        // recorded once.
        auto crossed = [&](float k) { return b > 0.0f ? (h < k && k <= l) : (l < k && k <= h); };
        auto time = [&](float k) {
            // Gives the time left until the end of the sample: from h = 0.95 by b = 0.2 over a
            // whole sample, k = 1 is met at 0.25, so the result is 0.75.
            return numeric::clamp(1.0f - ((k - h) * e / b + c), 0.0f, 1.0f);
        };
        for (float k : {0.0f, 1.0f}) {
            if (!crossed(k))
                continue;
            const float d = time(k);
            ev.tri.add(d, 0.0f, corner);
            ev.saw.add(d, -2.0f * u, 0.0f);
            ev.square.add(d, 2.0f * u, 0.0f);
        }
        // The triangle's peak, with its copies one cycle away for stretches that pass a wrap.
        for (float k : {-0.5f, 0.5f, 1.5f})
            if (crossed(k))
                ev.tri.add(time(k), 0.0f, -corner);
        for (float k : {w - 1.0f, w, w + 1.0f})
            if (crossed(k))
                ev.square.add(time(k), -2.0f * u, 0.0f);
    }
    return l - std::floor(l);
}

void Vco::set_param(std::size_t knob, float value) {
    if (pitch_.set(knob, value))
        return;
    switch (knob) {
    case 4:
        width_ = value;
        break;
    case 5:
        pwm_ = value;
        break;
    default:
        break;
    }
}

void Vco::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float inc = pitch_.increment(in[0], in[1], ctx);
    const float w = numeric::clamp(pwm_ * 0.09f * in[3] + width_, 0.02f, 0.98f);
    events_.clear();

    if (const auto t0 = sync_.step(in[2])) {
        // p is the phase just before the reset. The jumps below are the value at phase 0 minus the
        // value at p; for the triangle at p = 0.25 that is -1 - 0 = -1.
        const float p = cross(events_, phase_, inc * *t0, 0.0f, *t0, inc, w);
        const float d = 1.0f - *t0;
        events_.sine.add(d, -std::sin(two_pi * p), (1.0f - std::cos(two_pi * p)) * two_pi * inc);
        events_.tri.add(d, -1.0f - tri(p), (p < 0.5f ? 0.0f : 8.0f) * inc);
        events_.saw.add(d, -1.0f - (2.0f * p - 1.0f), 0.0f);
        events_.square.add(d, (0.0f < w ? 1.0f : -1.0f) - (p < w ? 1.0f : -1.0f), 0.0f);
        phase_ = cross(events_, 0.0f, inc * (1.0f - *t0), *t0, 1.0f - *t0, inc, w);
    } else {
        phase_ = cross(events_, phase_, inc, 0.0f, 1.0f, inc, w);
    }

    const float p = phase_;
    const float naive[4] = {std::sin(two_pi * p), tri(p), 2.0f * p - 1.0f, p < w ? 1.0f : -1.0f};
    float* held[4] = {&sine_, &tri_, &saw_, &square_};
    const EventList* lists[4] = {&events_.sine, &events_.tri, &events_.saw, &events_.square};
    for (std::size_t i = 0; i < 4; ++i) {
        float prev = *held[i];
        float cur = naive[i];
        lists[i]->correct(prev, cur);
        out[i] = prev * 5.0f;
        *held[i] = cur;
    }
}

} // namespace rovivev::modules::kel::vco
