/*
 * Generates a rise and fall envelope that can be triggered, loop by itself or follow an input at
 * limited speed. value_ moves in straight lines and the curve is applied only to the output, so
 * tick first maps the input back through the inverse curve to get a target on the same scale. The
 * stage carries over between ticks, and time left when a segment ends inside a tick can go into
 * the next one. The end of a cycle starts the EOC pulse.
 */
#include "built_in/function.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"

#include <algorithm>
#include <cmath>

namespace function {

namespace {

using kelvane_module::Param;
using kelvane_module::Signal;

// The shape curve on 0..1 with curvature k, and its inverse.
double shaped(double x, double k) {
    // Both directions keep 0 at 0 and 1 at 1. With k = 5, x = 0.5 gives about 0.076, and unshaped
    // takes that back to 0.5. At k = 0 the formulas become 0 / 0, hence the straight line.
    if (k > 1e-6)
        return std::expm1(k * x) / std::expm1(k);
    if (k < -1e-6)
        return std::log1p(std::expm1(-k) * x) / -k;
    return x;
}

double unshaped(double x, double k) {
    if (k > 1e-6)
        return std::log1p(std::expm1(k) * x) / k;
    if (k < -1e-6)
        return std::expm1(-k * x) / std::expm1(-k);
    return x;
}

// A NaN value takes the target.
double lower_of(double target, double value) {
    return std::isnan(value) ? target : std::min(target, value);
}

bool schmitt(float v, bool was_high) {
    // High from 1.0 and low again below 0.5, so noise around one level does not retrigger: 0.7
    // keeps whichever state it finds. A NaN reads as low.
    return was_high ? v >= 0.5f : v >= 1.0f;
}

} // namespace

Function::Function(float sample_rate) : dt_(1.0 / static_cast<double>(sample_rate)) {}

kelvane_module::Spec Function::spec() {
    return kelvane_module::Spec("native/Function")
        .category("env")
        .vendor("Kelvane")
        .input_as("Trig", Signal::logic)
        .input_as("In", Signal::control)
        .input_as("Cycle", Signal::logic)
        .output_as("Out", Signal::control)
        .output_as("EOR", Signal::logic)
        .output_as("EOC", Signal::logic)
        .param(built_in::exp_knob("Rise", 0.001f, 20, 0.1f, "s"))
        .param(built_in::exp_knob("Fall", 0.001f, 20, 0.5f, "s"))
        .param(Param("Shape", -1, 1, 0))
        .param(Param::choice("Cycle", {"Off", "On"}, 0))
        .param(Param("Level", 0, 10, 10).unit("V"));
}

void Function::set_param(std::uint32_t index, float value) {
    if (!std::isfinite(value))
        return;
    switch (index) {
    case 0:
        // The lower limit keeps the divisions by rise and fall in tick finite.
        rise_.store(std::clamp(value, 0.001f, 20.0f), std::memory_order_relaxed);
        break;
    case 1:
        fall_.store(std::clamp(value, 0.001f, 20.0f), std::memory_order_relaxed);
        break;
    case 2:
        shape_.store(std::clamp(value, -1.0f, 1.0f), std::memory_order_relaxed);
        break;
    case 3:
        cycle_.store(value >= 0.5f, std::memory_order_relaxed);
        break;
    case 4:
        level_.store(std::clamp(value, 0.0f, 10.0f), std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void Function::reset() {
    value_ = 0.0;
    stage_ = following;
    trig_high_ = false;
    cycle_high_ = false;
    pulse_ = 0;
}

void Function::start_pulse(double rise, double fall) {
    // The pulse lasts 2 ms, or half of rise plus fall if that is shorter, so it can drop before
    // the next cycle ends: 0.001 s each way gives 1 ms, 48 ticks at 48 kHz.
    const double n = std::round(std::min(0.002, (rise + fall) / 2.0) / dt_);
    pulse_ = std::max<std::uint32_t>(1, built_in::dsp::to_unsigned(n));
}

void Function::tick(std::span<const float> in, std::span<float> out) {
    const double rise = rise_.load(std::memory_order_relaxed);
    const double fall = fall_.load(std::memory_order_relaxed);
    const double k = static_cast<double>(shape_.load(std::memory_order_relaxed)) * 5.0;
    const double level = level_.load(std::memory_order_relaxed);

    const bool trig = schmitt(in[0], trig_high_);
    // Only the edge starts a rise, and value_ is kept, so a retrigger climbs on from the present
    // level.
    if (trig && !trig_high_)
        stage_ = rising;
    trig_high_ = trig;
    cycle_high_ = schmitt(in[2], cycle_high_);
    const bool looping = cycle_high_ || cycle_.load(std::memory_order_relaxed);

    double target = 0.0;
    const double t = static_cast<double>(in[1] / 10.0f);
    if (std::isfinite(t)) {
        const double x = std::clamp(t, -1.0, 1.0);
        // An input at full scale becomes exactly 1.0, since the branches below compare target with
        // 1.0 and rounding in unshaped could miss it.
        const double m = std::fabs(x) >= 1.0 ? 1.0 : unshaped(std::fabs(x), k);
        target = std::copysign(m, x);
    }

    const double dt = dt_;
    // Both give the seconds left at the present speed, where rise and fall are the times for a
    // span of 1. Comparing them with the time available tells whether the segment ends in this
    // tick.
    auto to_top = [&] { return std::max(1.0 - value_, 0.0) * rise; };
    auto to_target = [&] { return std::max(value_ - target, 0.0) * fall; };
    bool ended_cycle = false;

    if (!looping) {
        if (stage_ == following) {
            if (target > value_)
                value_ = std::min(target, value_ + dt / rise);
            else {
                const double v = std::max(target, value_ - dt / fall);
                value_ = std::isnan(v) ? target : v;
            }
        } else if (stage_ == rising) {
            const double top = to_top();
            if (top > dt) {
                value_ += dt / rise;
            } else {
                const double r = dt - top;
                // An input at the top holds the envelope there, with no fall and no end of cycle.
                if (target >= 1.0) {
                    value_ = 1.0;
                    stage_ = following;
                } else {
                    stage_ = falling;
                    if (std::max(1.0 - target, 0.0) * fall > r) {
                        value_ = 1.0 - r / fall;
                    } else {
                        value_ = target;
                        stage_ = following;
                        ended_cycle = true;
                    }
                }
            }
        } else {
            const double down = to_target();
            if (down > dt) {
                value_ -= dt / fall;
            } else {
                stage_ = following;
                const double r = dt - down;
                // If the target rose above value_ during the fall, w stays at value_ and the rest
                // of the tick climbs towards the target, so there is no jump.
                const double w = lower_of(target, value_);
                value_ =
                    target > w ? std::min(target, w + r / rise) : std::max(target, w - r / fall);
                ended_cycle = true;
            }
        }
    } else if (target < 1.0) {
        // A short cycle can turn more than once in a tick, so the time is spent segment by
        // segment. steps ends the loop after at most four finished segments, even when they take
        // almost no time.
        double budget = dt;
        int steps = 0;
        for (;;) {
            if (stage_ == following) {
                if (steps > 2) {
                    stage_ = rising;
                    break;
                }
                ++steps;
                stage_ = rising;
            }
            if (stage_ == rising) {
                const double top = to_top();
                if (top > budget) {
                    value_ += budget / rise;
                    break;
                }
                budget -= top;
                value_ = 1.0;
                stage_ = falling;
            } else {
                const double down = to_target();
                if (down > budget) {
                    value_ -= budget / fall;
                    break;
                }
                budget -= down;
                value_ = lower_of(target, value_);
                stage_ = rising;
                ended_cycle = true;
            }
            if (steps >= 3)
                break;
            ++steps;
        }
    } else {
        double budget = dt;
        // With the target at the top there is nothing to fall to: value_ rises to 1 and stays, and
        // a fall under way counts as an ended cycle.
        bool rise_now = true;
        if (stage_ == falling) {
            const double down = to_target();
            if (down > dt) {
                value_ -= dt / fall;
                rise_now = false;
            } else {
                value_ = lower_of(target, value_);
                ended_cycle = true;
                budget = dt - down;
            }
        }
        if (rise_now) {
            stage_ = rising;
            const double top = to_top();
            if (top > budget) {
                value_ += budget / rise;
            } else {
                value_ = 1.0;
                stage_ = following;
            }
        }
    }
    if (ended_cycle)
        start_pulse(rise, fall);

    const double a = std::min(std::fabs(value_), 1.0);
    out[0] = static_cast<float>(level * std::copysign(std::fabs(shaped(a, k)), value_));
    // High for the whole fall, not just a pulse at the end of the rise.
    out[1] = stage_ == falling ? 10.0f : 0.0f;
    if (pulse_ > 0) {
        out[2] = 10.0f;
        --pulse_;
    } else {
        out[2] = 0.0f;
    }
}

} // namespace function
