/*
 * Derives sine, triangle, saw and square from one shared phase whose speed FM can push through
 * zero into reverse. set_param stores knob values in atomics; tick loads them, works out a signed
 * phase step, writes the four outputs from the phase as it stands and then advances it. Phase and
 * the last sync level carry over between ticks, and reset clears those two but leaves the knobs
 * alone.
 */
#include "built_in/throughzero.hpp"

#include "built_in/dsp.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace throughzero {

namespace {

using kelvane_module::Param;

constexpr float middle_c = 261.62558f;

float fraction(float v) {
    return v - std::floor(v);
}

// The PolyBLEP correction of a unit jump at phase 0, dt cycles per sample.
float blep(float x, float dt) {
    if (x < dt) {
        const float u = x / dt;
        return 2 * u - u * u - 1;
    }
    if (x > 1 - dt) {
        const float u = (x - 1) / dt;
        return u * u + 2 * u + 1;
    }
    return 0;
}

} // namespace

ThroughZero::ThroughZero(float sample_rate) : rate_(sample_rate) {}

// tick indexes inputs and outputs in the order given here and set_param switches on the parameter
// order, so the three change together.
kelvane_module::Spec ThroughZero::spec() {
    return kelvane_module::Spec("native/ThroughZero")
        .category("osc")
        .vendor("Kelvane")
        .input("V/Oct")
        .input("FM")
        .input("Index")
        .input("Exp")
        .input("Sync")
        .output("Sine")
        .output("Tri")
        .output("Saw")
        .output("Square")
        .param(Param("Tune", -48, 48, 0).unit("st"))
        .param(Param("Fine", -100, 100, 0).unit("ct"))
        .param(Param("Index", 0, 5, 1))
        .param(Param("Exp", 0, 1, 0))
        .param(Param::choice("Mode", {"TZ", "Lin"}, 0));
}

void ThroughZero::set_param(std::uint32_t index, float value) {
    using built_in::dsp::knob;
    float v = 0;
    switch (index) {
    case 0:
        if (knob(value, -48, 48, v))
            tune_.store(v, std::memory_order_relaxed);
        break;
    case 1:
        if (knob(value, -100, 100, v))
            fine_.store(v, std::memory_order_relaxed);
        break;
    case 2:
        if (knob(value, 0, 5, v))
            index_.store(v, std::memory_order_relaxed);
        break;
    case 3:
        if (knob(value, 0, 1, v))
            exp_.store(v, std::memory_order_relaxed);
        break;
    case 4: {
        std::uint32_t mode = 0;
        if (built_in::dsp::choice(value, 1, mode))
            through_zero_.store(mode == 0, std::memory_order_relaxed);
        break;
    }
    default:
        break;
    }
}

void ThroughZero::reset() {
    phase_ = 0;
    sync_high_ = false;
}

void ThroughZero::tick(std::span<const float> in, std::span<float> out) {
    const bool high = in[4] >= 1.0f;
    if (high && !sync_high_)
        phase_ = 0;
    sync_high_ = high;

    const float tune = tune_.load(std::memory_order_relaxed);
    const float fine = fine_.load(std::memory_order_relaxed);
    const float oct = std::max(
        in[0] + (tune + fine / 100) / 12 + exp_.load(std::memory_order_relaxed) * in[3], -12.0f);
    const float ix =
        std::min(std::max(index_.load(std::memory_order_relaxed) + 0.5f * in[2], 0.0f), 5.0f);
    const float base = oct > 8 ? 66976.148f : middle_c * std::exp2(oct);
    // At index 1, 5 V doubles the frequency and -5 V stops it; at index 2, -5 V gives a factor of
    // -1, full speed backwards.
    float f = base * (1 + in[1] * ix / 5);
    const float top = 0.45f * rate_;
    // A step stays within 0.45 of a cycle, so the smoothing zones before and after a jump cannot
    // overlap. Lin mode stops at 0 where TZ runs backwards.
    f = std::clamp(f, through_zero_.load(std::memory_order_relaxed) ? -top : 0.0f, top);
    const float inc = f / rate_;

    const float p = phase_;
    const float dt = std::fabs(inc);
    const float b1 = inc == 0 ? 0.0f : blep(p, dt);
    const float b2 = inc == 0 ? 0.0f : blep(fraction(p + 0.5f), dt);
    out[0] = 5 * std::sin(2 * std::numbers::pi_v<float> * p);
    out[1] = 5 * (4 * std::fabs(fraction(p + 0.75f) - 0.5f) - 1);
    // The corrections smooth a jump by where the phase stands next to it, the
    // same whichever way the phase travels.
    out[2] = 5 * (2 * p - 1 - b1);
    out[3] = 5 * ((p < 0.5f ? 1.0f : -1.0f) + b1 - b2);

    float next = std::fmod(p + inc, 1.0f);
    // fmod keeps the sign of its argument: a step of -0.3 from 0.1 gives -0.2, which wraps to 0.8.
    if (next < 0)
        next += 1;
    // A NaN from an input would otherwise stay in the phase for good; here it costs a restart from
    // 0.
    phase_ = std::isfinite(next) ? next : 0.0f;
}

} // namespace throughzero
