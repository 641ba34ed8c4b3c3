/*
 * Steps through up to sixteen stored values, one per clock, and puts out a voltage, a gate and an
 * end-of-cycle pulse. tick() handles reset, then lets clocked() choose the step and decide whether
 * its gate sounds, then shapes the gate from the time since that clock. The length of the current
 * step isn't known yet, so the distance between the last two clocks stands in for it.
 */
#include "modules/kel/seq16.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::seq16 {

namespace {
constexpr float ranges[] = {1.0f, 2.0f, 5.0f, 10.0f};
}

// Until two clocks have been timed, a step is taken to last an eighth of a second.
Seq16::Seq16(float rate) : period_(rate / 8.0f) {
    gates_.fill(true);
    ratchets_.fill(1);
}

// Knobs: 0-15 step values, 16-31 gate switches, 32-47 ratchets, then Steps, Dir,
// Range, Prob, Width.
void Seq16::set_param(std::size_t knob, float value) {
    if (knob < 16) {
        values_[knob] = numeric::clamp(value, 0.0f, 1.0f);
    } else if (knob < 32) {
        gates_[knob - 16] = switch_on(value);
    } else if (knob < 48) {
        // Stored as 1 to 4, since tick() divides by it: choice 0 gives 1, choice 3 and above give
        // 4.
        ratchets_[knob - 32] =
            static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(value), 3) + 1);
    } else {
        switch (knob) {
        case 48:
            steps_ = std::min<std::uint32_t>(choice_index(value), 15) + 1;
            break;
        case 49:
            dir_ = choice_index(value);
            break;
        case 50:
            range_ = ranges[std::min<std::uint32_t>(choice_index(value), 3)];
            break;
        case 51:
            prob_ = numeric::clamp(value, 0.0f, 1.0f);
            break;
        case 52:
            width_ = numeric::clamp(value, 0.05f, 1.0f);
            break;
        default:
            break;
        }
    }
}

void Seq16::clocked(const Context& ctx) {
    // The first clock after a reset measures nothing, as the gap before it includes idle time; the
    // earlier period stays in use.
    if (started_ != 0)
        period_ = since_clock_;
    since_clock_ = 0.0f;

    const std::uint32_t n = steps_ == 0 ? 1 : std::min<std::uint32_t>(steps_, max_steps);
    // A step left beyond the end because Steps was lowered restarts the cycle, as a reset does.
    if (started_ != 0 && step_ < n) {
        switch (dir_) {
        case back:
            // Adding n first keeps the unsigned value from wrapping: with 8 steps, 0 goes to 7.
            step_ = (step_ + n - 1) % n;
            break;
        case random:
            step_ = numeric::sat_cast<std::uint32_t>(
                        std::floor(static_cast<float>(n) * random_.uniform())) %
                    n;
            break;
        case ping:
            if (n == 1) {
                step_ = 0;
            } else if (going_forward_) {
                // The ends aren't repeated: four steps run 0, 1, 2, 3, 2, 1, 0, 1.
                if (step_ + 1 >= n) {
                    going_forward_ = false;
                    step_ -= 1;
                } else {
                    step_ += 1;
                }
            } else if (step_ == 0) {
                going_forward_ = true;
                step_ = 1;
            } else {
                step_ -= 1;
            }
            break;
        default:
            step_ = (step_ + 1) % n;
            break;
        }
        // Landing on the cycle's first step fires the pulse. In random order that is whenever step
        // 0 is drawn, and with a single step it is every clock.
        if (step_ == (dir_ == back ? n - 1 : 0))
            eoc_.start(ctx.rate);
    } else {
        going_forward_ = true;
        step_ = dir_ == back ? n - 1 : 0;
        eoc_.start(ctx.rate);
    }
    started_ = 1;
    // Drawn once per step, so all its ratchets sound or none do. A step whose gate is off draws
    // nothing, so the gate switches affect which random numbers later steps get.
    step_gate_ = gates_[step_] && prob_ > random_.uniform();
}

void Seq16::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Reset comes before the clock, so when both rise in one tick the first step plays at once.
    // Reset alone leaves the outputs at 0 until a clock comes.
    if (reset_.step(in[1]))
        started_ = 0;
    since_clock_ += 1.0f;
    if (clock_.step(in[0]))
        clocked(ctx);

    if (started_ == 0) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    out[0] = range_ * values_[step_];

    const float p = period_;
    const float t = since_clock_;
    bool high = false;
    if (width_ >= 1.0f) {
        // At full width the gate holds past the expected clock, so steps join even if it is a
        // little late, yet it falls if the clock stops.
        high = t < 1.5f * p;
    } else if (p > t) {
        // A period of 12000 with three ratchets gives slots of 4000; at width 0.5 the gate is high
        // for the first half of each. Once the period has passed, no further ratchets start.
        const float slot = p / static_cast<float>(ratchets_[step_]);
        high = std::fmod(t, slot) < width_ * slot;
    }
    out[1] = gate_volts(high && step_gate_);
    out[2] = eoc_.step();
}

void Seq16::lights(std::span<float> out) {
    for (std::size_t i = 0; i < out.size() && i < max_steps; ++i)
        out[i] = started_ != 0 && i == step_ ? 1.0f : 0.0f;
}

} // namespace rovivev::modules::kel::seq16
