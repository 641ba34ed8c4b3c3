/*
 * Derives four gates from the transport's beat: one per beat and three at chosen ratios. They are
 * computed afresh from the position, so they cannot drift apart. The remembered beat and running
 * flag serve only to spot a start or a jump back, which fires the reset pulse.
 */
#include "modules/kel/clock.hpp"

#include <array>

namespace rovivev::modules::kel::clock {

namespace {

constexpr std::array<double, 11> ratios = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3, 1.0 / 2, 1.0,
                                           2.0,      3.0,     4.0,     8.0,     16.0};

double ratio(std::uint32_t index) {
    return ratios[index < ratios.size() ? index : ratios.size() - 1];
}

} // namespace

void Clock::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        ratio_a_ = choice_index(value);
        break;
    case 1:
        ratio_b_ = choice_index(value);
        break;
    case 2:
        ratio_c_ = choice_index(value);
        break;
    case 3:
        // Keeps both a high and a low part in each cycle.
        width_ = numeric::clamp(value, 0.01f, 0.99f);
        break;
    default:
        break;
    }
}

void Clock::tick(std::span<const float> /*in*/, std::span<float> out, const Context& ctx) {
    const bool running = ctx.running;
    const double b = ctx.beat;
    const bool started = running && !was_running_;
    // The margin ignores tiny rounding differences in the beat.
    const bool jumped_back = b < previous_beat_ - 1e-9;
    was_running_ = running;
    previous_beat_ = b;

    if (started || jumped_back) {
        reset_.start(ctx.rate);
        // Low for this sample, so the gates can rise anew after the restart.
        out[0] = out[1] = out[2] = out[3] = gate_low;
    } else if (running) {
        const double w = width_;
        out[0] = gate_volts(w > frac(b));
        // At beat 1.3 with ratio 4, frac(5.2) is 0.2, so a width of 0.5 gives a high gate.
        out[1] = gate_volts(w > frac(b * ratio(ratio_a_)));
        out[2] = gate_volts(w > frac(b * ratio(ratio_b_)));
        out[3] = gate_volts(w > frac(b * ratio(ratio_c_)));
    } else {
        out[0] = out[1] = out[2] = out[3] = gate_low;
    }
    out[4] = gate_volts(running);
    out[5] = reset_.step();
}

} // namespace rovivev::modules::kel::clock
