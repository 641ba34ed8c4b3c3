/*
 * Runs the oscillator one sample at a time. set_param only stores knob values in atomics; tick
 * picks them up through follow_knobs, looks for a rising Reset, moves the orbit on by Runge-Kutta
 * steps, then scales, bends and outputs the coordinates. Attractor changes, Reset and a runaway
 * orbit all go through restart, which needs attractor_ and form_ to be up to date already. Each
 * tick also feeds the trail shared with the screen, where the release store of `written` publishes
 * the finished points.
 */
#include "Chaos/chaos.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"

#include <algorithm>
#include <cmath>

namespace chaos {

namespace {

using kelvane_module::Param;
using kelvane_module::Signal;

struct State {
    double x, y, z;
};

// The case numbers are indices into the attractor table, and p is the Form::parameter that the
// Chaos knob moves; the other coefficients are fixed.
State derivative(std::uint32_t attractor, double p, const State& s) {
    switch (attractor) {
    case 1: // Rössler
        return {-s.y - s.z, s.x + 0.2 * s.y, 0.2 + s.z * (s.x - p)};
    case 2: // Thomas
        return {std::sin(s.y) - p * s.x, std::sin(s.z) - p * s.y, std::sin(s.x) - p * s.z};
    case 3: // Chen
        return {35 * (s.y - s.x), (p - 35) * s.x - s.x * s.z + p * s.y, s.x * s.y - 3 * s.z};
    default: // Lorenz
        return {10 * (s.y - s.x), s.x * (p - s.z) - s.y, s.x * s.y - (8.0 / 3.0) * s.z};
    }
}

State along(const State& s, double h, const State& d) {
    return {s.x + h * d.x, s.y + h * d.y, s.z + h * d.z};
}

// Above 0.8 in magnitude a tanh bend towards ±1; NaN stays NaN.
float limit(float v) {
    constexpr float knee = 0.8f;
    constexpr float room = 1.0f - knee;
    const float a = std::fabs(v);
    if (!(a > knee))
        return v;
    // The bend leaves the knee with slope 1, so there is no corner in the curve. An input of 1
    // gives 0.8 + 0.2 * tanh(1), about 0.952.
    return std::copysign(knee + room * std::tanh((a - knee) / room), v);
}

} // namespace

// Index 0 and Chaos 0.5 match the defaults of attractor_, chaos_ and the knob atomics, so the
// first follow_knobs sees no change unless a knob was set. x_, y_ and z_ have no default and must
// be filled here.
Chaos::Chaos(float sample_rate)
    : trail_(std::make_shared<Trail>()), screen_(std::make_shared<ChaosScreen>(trail_)),
      sample_rate_(sample_rate), form_(Form::of(0, 0.5)) {
    const auto start = start_point(0);
    x_ = start[0];
    y_ = start[1];
    z_ = start[2];
}

// The order of inputs, outputs and parameters sets the indices used by panel, set_param and tick,
// and the ranges here are repeated in set_param.
kelvane_module::Spec Chaos::spec() {
    return kelvane_module::Spec("native/Chaos")
        .vendor("Kelvane")
        .category("lfo")
        .input_as("Reset", Signal::logic)
        .output_as("X", Signal::control)
        .output_as("Y", Signal::control)
        .output_as("Z", Signal::control)
        .output_as("Gate", Signal::logic)
        .param(Param::choice("Attractor", {"Lorenz", "R\xc3\xb6ssler", "Thomas", "Chen"}, 0))
        .param(built_in::exp_knob("Rate", 0.01f, 4000, 0.5f, "Hz"))
        .param(Param("Chaos", 0, 1, 0.5f))
        .param(Param("Level", 0, 5, 5).unit("V"));
}

std::optional<kelvane_module::panel::Panel> Chaos::panel() {
    kelvane_module::panel::Panel p(255, 250, true);
    // Covers x 8 to 247 and y 22 to 154, the bounds screen.cpp clips to and tests clicks against.
    p.screen(8, 22, 239, 132);
    p.selector(0, 44, 176, 64).label("Attractor");
    p.knob(1, 116, 178, 22).label("Rate");
    p.knob(2, 166, 178, 22).label("Chaos");
    p.knob(3, 216, 178, 22).label("Level");
    p.line(8, 206, 247, 206);
    p.input(0, 26, 230).label("Reset");
    p.output(0, 118, 230).label("X");
    p.output(1, 152, 230).label("Y");
    p.output(2, 186, 230).label("Z");
    p.output(3, 220, 230).label("Gate");
    p.light(0, {"#6dd68e"}, 240, 230, 6);
    return p;
}

// A value the helper turns down leaves the stored one as it was. Nothing else of the module's
// state is touched here, since this may run beside tick.
void Chaos::set_param(std::uint32_t index, float value) {
    float v = 0;
    std::uint32_t a = 0;
    switch (index) {
    case 0:
        if (built_in::dsp::choice(value, attractor_count - 1, a))
            attractor_knob_.store(a, std::memory_order_relaxed);
        break;
    case 1:
        if (built_in::dsp::knob(value, 0.01f, 4000, v))
            rate_knob_.store(v, std::memory_order_relaxed);
        break;
    case 2:
        if (built_in::dsp::knob(value, 0, 1, v))
            chaos_knob_.store(v, std::memory_order_relaxed);
        break;
    case 3:
        if (built_in::dsp::knob(value, 0, 5, v))
            level_knob_.store(v, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// Knobs come first so that the restart uses the newly chosen attractor. With the trigger cleared,
// a Reset input still held at 1 or more restarts the orbit again on the next tick.
void Chaos::reset() {
    follow_knobs();
    reset_high_ = false;
    restart();
}

void Chaos::restart() {
    const auto start = start_point(attractor_);
    x_ = start[0];
    y_ = start[1];
    z_ = start[2];
    // Taken from the plain sign, without hysteresis, so the gate does not depend on where the old
    // orbit was.
    gate_ = (x_ - form_.cx) / form_.sx > 0;
    trail_step_ = 0;
    // Hides the older points from the screen without clearing them; the count itself runs on.
    trail_->start.store(trail_->written.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void Chaos::follow_knobs() {
    const std::uint32_t a = attractor_knob_.load(std::memory_order_relaxed);
    const double c = chaos_knob_.load(std::memory_order_relaxed);
    if (a != attractor_) {
        attractor_ = a;
        chaos_ = c;
        // Must be set before restart, which reads the new centre and scale for the gate.
        form_ = Form::of(a, c);
        trail_->attractor.store(a, std::memory_order_relaxed);
        restart();
    } else if (c != chaos_) {
        // The orbit goes on from where it is.
        chaos_ = c;
        form_ = Form::of(a, c);
    }
}

void Chaos::tick(std::span<const float> in, std::span<float> out) {
    follow_knobs();

    // Schmitt trigger: high from 1, low again below 0.5.
    const float r = in[0];
    const bool high = reset_high_ ? r >= 0.5f : r >= 1.0f;
    if (high && !reset_high_)
        restart();
    reset_high_ = high;

    const double b = rate_knob_.load(std::memory_order_relaxed) / sample_rate_;
    // b is the fraction of a Rate cycle in one sample, so a step covers at most 1/64 of a cycle
    // until the cap of 32 is reached. At 48 kHz, 4000 Hz gives 64 / 12 = 5.33, hence 6 steps, and
    // 0.5 Hz gives 1.
    double steps = std::ceil(64 * b);
    steps = !(steps >= 1) ? 1 : std::min(steps, 32.0);
    const double h = form_.period * b / steps;
    const double p = form_.parameter;
    State s{x_, y_, z_};
    for (int i = 0; i < static_cast<int>(steps); ++i) {
        // Classic fourth-order Runge-Kutta: slopes at the start, twice at the middle and at the
        // end, weighted 1, 2, 2, 1.
        const State k1 = derivative(attractor_, p, s);
        const State k2 = derivative(attractor_, p, along(s, h / 2, k1));
        const State k3 = derivative(attractor_, p, along(s, h / 2, k2));
        const State k4 = derivative(attractor_, p, along(s, h, k3));
        s.x += h / 6 * (k1.x + 2 * k2.x + 2 * k3.x + k4.x);
        s.y += h / 6 * (k1.y + 2 * k2.y + 2 * k3.y + k4.y);
        s.z += h / 6 * (k1.z + 2 * k2.z + 2 * k3.z + k4.z);
    }
    x_ = s.x;
    y_ = s.y;
    z_ = s.z;

    double nx = (x_ - form_.cx) / form_.sx;
    double ny = (y_ - form_.cy) / form_.sy;
    double nz = (z_ - form_.cz) / form_.sz;
    // Written as a negated comparison so that NaN counts as escaped too. After the restart the
    // ratios are worked out again, so the outputs come from the start point.
    const auto escaped = [](double v) { return !(std::fabs(v) < 4); };
    if (escaped(nx) || escaped(ny) || escaped(nz)) {
        restart();
        nx = (x_ - form_.cx) / form_.sx;
        ny = (y_ - form_.cy) / form_.sy;
        nz = (z_ - form_.cz) / form_.sz;
    }

    const float lx = limit(static_cast<float>(nx));
    const float ly = limit(static_cast<float>(ny));
    const float lz = limit(static_cast<float>(nz));
    const float level = level_knob_.load(std::memory_order_relaxed);
    out[0] = lx * level;
    out[1] = ly * level;
    out[2] = lz * level;

    // The gate reads X before the bend and Level, so it keeps switching at Level 0. Between -0.02
    // and 0.02 it holds its state.
    constexpr double hysteresis = 0.02f;
    if (nx > hysteresis)
        gate_ = true;
    else if (nx < -hysteresis)
        gate_ = false;
    out[3] = gate_ ? 10.0f : 0.0f;

    trail_->latest[0].store(lx, std::memory_order_relaxed);
    trail_->latest[1].store(ly, std::memory_order_relaxed);
    trail_->latest[2].store(lz, std::memory_order_relaxed);
    // Aims at 48 trail points per Rate cycle: at 0.5 Hz and 48 kHz that is one point every 2000
    // samples.
    trail_step_ += 48 * b;
    if (trail_step_ >= 1) {
        const std::uint64_t n = trail_->written.load(std::memory_order_relaxed);
        auto& point = trail_->points[n % trail_length];
        point[0].store(lx, std::memory_order_relaxed);
        point[1].store(ly, std::memory_order_relaxed);
        point[2].store(lz, std::memory_order_relaxed);
        trail_->written.store(n + 1, std::memory_order_release);
        // At most one point is stored per sample, and the cap keeps a backlog from building up. At
        // 4000 Hz and 48 kHz the step grows by 4 a sample, but only 1 is carried over.
        trail_step_ = std::min(trail_step_ - 1, 1.0);
    }
}

// Returns the number of lights even when the span is empty and nothing is written.
std::uint32_t Chaos::lights(std::span<float> out) {
    if (!out.empty())
        out[0] = gate_ ? 1.0f : 0.0f;
    return 1;
}

} // namespace chaos
