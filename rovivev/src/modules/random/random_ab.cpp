/*
 * Produces random values at an LFO rate. Each tick turns the rate inputs into a frequency and
 * hands it to the shared Core, which advances a phase, draws a new target through the random walk
 * when the phase wraps, and glides towards it with the edge filter; the output stage then scales
 * the result. A change of mode or a reset only marks a start as pending, because choosing the
 * phase needs the frequency and the context of the next tick.
 */
#include "modules/random/random_ab.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/lfo/rate.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovivev::modules::random::random_ab {

namespace {

// Advances the caller's seed state on each call, so repeated free-running starts continue one
// sequence instead of repeating the same start.
std::uint64_t splitmix64(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

// A smaller g makes the walk slower to forget, so it needs more draws: g = 8388607 gives 10, g =
// 524800 (step 32) gives 148, and g = 512 is cut to 4096.
std::uint64_t warm_up(std::int64_t g) {
    const double n = std::ceil(77342965.76 / static_cast<double>(g));
    return static_cast<std::uint64_t>(numeric::clamp(n, 1.0, 4096.0));
}

// Coefficient and gain belong together, as the gain is derived from g. The filter state stays, so
// the change is heard from the next draw on.
void Core::set_step(int k) {
    g = step_coefficient(k);
    gain = step_gain(g);
}

void Core::start(float f, bool locked, const Context& ctx) {
    filter = 0;
    std::uint64_t n = warm_up(g);
    // The top 53 bits give a phase in 0..1, 1 excluded, and the top 24 bits the generator state.
    if (!locked) {
        const std::uint64_t z = splitmix64(seed_state);
        phase = static_cast<double>(z >> 11) * 0x1p-53;
        state = common::signed24(static_cast<std::uint32_t>(z >> 40));
    } else {
        // Locked starts depend on elapsed cycles alone. With e = 300.25 and 148 warm-up draws, the
        // phase is 0.25, the generator jumps over 152 draws and the loop below makes the other
        // 148.
        const double e = static_cast<double>(ctx.sample_count) * static_cast<double>(f) / ctx.rate;
        phase = e - std::floor(e);
        const auto cycles = numeric::sat_cast<std::uint64_t>(std::floor(e));
        n = std::min(n, cycles);
        state = common::signed24(clocked_lcg.jump(0, cycles - n));
        // With no whole cycle elapsed the loop below makes no draw, and the target from before the
        // start would remain.
        if (cycles == 0)
            target = 0;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        state = clocked_next(state);
        target = walk(filter, state, g, gain);
    }
    // The edge filter begins at rest on the target, so a start does not glide from an old value.
    y = static_cast<float>(target) * 0x1p-23f;
    v = 0.0f;
}

std::int64_t Core::tick(float f, unsigned edge, bool locked, const Context& ctx) {
    if (start_pending) {
        start(f, locked, ctx);
        start_pending = false;
    }
    // The increment is limited to half a cycle, so q stays below 1.5 and a sample makes at most
    // one draw.
    const double q =
        phase + numeric::clamp(static_cast<double>(f) / static_cast<double>(ctx.rate), 0.0, 0.5);
    if (q >= 1.0) {
        state = clocked_next(state);
        target = walk(filter, state, g, gain);
    }
    phase = q - std::floor(q);

    static constexpr std::array<float, 4> edge_rates = {4.0f, 8.0f, 16.0f, 64.0f};
    // The coefficient follows f, so the glide keeps its proportion to the cycle until the cap at
    // 1. Edge 4 takes 1 directly, which also keeps the index inside the four-entry table.
    const float x = edge >= 4 ? 1.0f : std::min(f * edge_rates[edge] * ctx.dt, 1.0f);
    const float y1 = x * v + y;
    // Both poles of this filter lie at 1 - x, so a step from rest settles without overshoot. At x
    // = 1, v becomes exactly the remaining distance and the output lands on the target one sample
    // later.
    v = (static_cast<float>(target) * 0x1p-23f - y1 - (2.0f - x) * v) * x + v;
    y = y1;
    return to_fix(y1);
}

float RandomA::frequency(float steps, const Context& ctx) const {
    return lfo::modulated_frequency(range_, rate_, ctx.tempo, steps);
}

// The core runs even when the output is off, so switching on again joins the walk where it has got
// to.
void RandomA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float f = frequency(in[0] * 256.0f, ctx);
    out[0] = out_value(core_.tick(f, edge_, locked_, ctx), out_, on_);
}

KEL_FRAMES_BY_TICK(RandomA, 1, 1)

void RandomA::set_param(std::size_t knob, float value) {
    static constexpr std::array<int, 4> steps = {32, 64, 96, 127};
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        locked_ = common::switched_on(value);
        // Any write to this knob restarts the core, even one that leaves the mode unchanged.
        core_.start_pending = true;
        break;
    case 2:
        out_ = out_scale(value);
        break;
    case 3:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    case 4:
        on_ = common::switched_on(value);
        break;
    case 5:
        edge_ = static_cast<std::uint8_t>(std::min(common::selector(value), 4u));
        break;
    case 6:
        // Four choices stand in for the continuous step knob of RandomB; the last one, 127,
        // selects max24 as the coefficient.
        core_.set_step(steps[std::min(common::selector(value), 3u)]);
        break;
    default:
        break;
    }
}

void RandomA::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // One input only: no "RateVar" move to show.
    lfo::report_rate_moves(range_, rate_, in[0], 0.0f, false, report);
}

void RandomB::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The first input moves the rate directly, the second through the rate modulation knob.
    const float steps = lfo::rate_mod_steps(keyboard_, ctx.pitch, rate_mod_, in[1], in[0]);
    const float f = frequency(steps, ctx);
    out[0] = out_value(core_.tick(f, edge_, locked_, ctx), out_, on_);
}

KEL_FRAMES_BY_TICK(RandomB, 2, 1)

void RandomB::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        locked_ = common::switched_on(value);
        core_.start_pending = true;
        break;
    case 2:
        keyboard_ = lfo::keyboard_knob(value);
        break;
    case 3:
        rate_mod_ = value;
        break;
    case 4:
        core_.set_step(knob_k(value));
        break;
    case 5:
        on_ = common::switched_on(value);
        break;
    case 6:
        out_ = out_scale(value);
        break;
    case 7:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    case 8:
        edge_ = static_cast<std::uint8_t>(std::min(common::selector(value), 4u));
        break;
    default:
        break;
    }
}

void RandomB::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    lfo::report_rate_moves(range_, rate_, in[0], lfo::mod_curve(rate_mod_) * in[1], true, report);
}

} // namespace rovivev::modules::random::random_ab
