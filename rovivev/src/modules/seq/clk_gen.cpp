#include "modules/seq/clk_gen.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/lfo/rate.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::seq::clk_gen {

namespace {

// A saw of period 2 running through -1..1: ((x + 1) mod 2) - 1, floored.
double wrap(double x) {
    const double y = x + 1.0;
    return y - 2.0 * std::floor(y / 2.0) - 1.0;
}

} // namespace

void ClkGen::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const double c = std::ldexp(1.0, sync_exponent_); // beats per sync period
    const double e = ctx.beat * 2.0 / c;
    if (common::rising(in[0], last_reset_)) {
        phase_ = 0.0;
        beat_reference_ = e;
    }
    last_reset_ = in[0];

    // The engine's switch overrides the "Source" knob. Leaving the master clock
    // goes on from the phase it had reached, so no pulse comes twice.
    const bool master = master_ || ctx.clocks_on_master;
    if (!on_)
        phase_ = -0x1p-23;
    if (!on_ || (master && !ctx.running)) {
        std::fill(out.begin(), out.begin() + 4, 0.0f);
        return;
    }

    const double x = master ? e - beat_reference_ : phase_ + tempo_ * 2.0 / 60.0 / c / ctx.rate;
    const double g = wrap(x);
    phase_ = g;
    const double h = wrap(2.0 * c * g); // one cycle every half beat
    const double m = wrap(12.0 * h);    // twelve per half beat

    out[0] = common::logic(m >= 0.0 && m < 0.15);
    out[1] = common::logic((h >= 0.0 && h < 0.05) || (h >= swing_ - 1.0 && h < swing_ - 0.95));
    out[2] = common::logic(g >= 0.0 && g < 0.005);
    out[3] = common::legacy_high;
}

void ClkGen::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        tempo_ = lfo::knob_bpm(numeric::clamp(numeric::round_half_away(value), 0.0f, 127.0f));
        break;
    case 1:
        on_ = common::switched_on(value);
        break;
    case 2:
        master_ = common::switched_on(value);
        break;
    case 3:
        sync_exponent_ = static_cast<int>(std::min(common::selector(value), 5u));
        break;
    case 4:
        swing_ = numeric::clamp(value, 0.0f, 127.0f) / 256.0;
        break;
    default:
        break;
    }
}

} // namespace rovivev::modules::seq::clk_gen
