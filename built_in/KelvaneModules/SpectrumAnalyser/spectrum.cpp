/*
 * Runs the audio side: tick() passes the input through, pushes the gained mono sum into the Ring
 * and tracks the input level that lights() turns into two values. set_param() keeps the gain here
 * and puts the other knobs in the Ring, where the screen reads them when it draws. Module and
 * screen share ownership of the Ring.
 */
#include "SpectrumAnalyser/spectrum.hpp"

#include <algorithm>
#include <cmath>

namespace spectrum {

// Members are built in the order of their declaration, so ring_ must stay declared before screen_,
// which takes it. decay_ halves the level every 0.1 s, which is 4800 samples at 48 kHz.
Spectrum::Spectrum(float sample_rate)
    : ring_(std::make_shared<Ring>(sample_rate)), screen_(std::make_shared<SpectrumScreen>(ring_)),
      decay_(std::exp2(-1.0f / (0.1f * sample_rate))) {}

kelvane_module::Spec Spectrum::spec() {
    using kelvane_module::Param;
    kelvane_module::Spec s("native/Spectrum");
    s.vendor("Kelvane").category("io").input("L").input("R").output("L").output("R");
    // The order of these calls matches the indices 0 to 4 in set_param() and panel(), and
    // set_param() repeats the ranges, so a change here needs one there.
    s.param(Param("Gain", -24, 24, 0).unit("dB"));
    s.param(Param("Floor", -120, -24, -96).unit("dB"));
    s.param(Param("Smooth", 0, 0.95f, 0.7f));
    s.param(Param::choice("Scale", {"Log", "Lin"}, 0));
    s.param(Param::choice("Hold", {"Off", "On"}, 0));
    return s;
}

std::optional<kelvane_module::panel::Panel> Spectrum::panel() {
    kelvane_module::panel::Panel p(255, 250, true);
    p.screen(8, 22, 239, 132);
    p.knob(0, 32, 178, 22).label("Gain");
    p.knob(1, 78, 178, 22).label("Floor");
    p.knob(2, 124, 178, 22).label("Smooth");
    p.selector(3, 178, 176, 40).label("Scale");
    p.selector(4, 226, 176, 36).label("Hold");
    p.line(8, 206, 247, 206);
    p.input(0, 26, 230).label("In L");
    p.input(1, 62, 230).label("In R");
    p.light(0, {"#6dd68e", "#ed4c3c"}, 128, 228, 6);
    p.text("Level", true, 128, 241, 7.5f);
    p.output(0, 193, 230).label("Out L");
    p.output(1, 229, 230).label("Out R");
    return p;
}

void Spectrum::tick(std::span<const float> in, std::span<float> out) {
    const float l = in[0];
    const float r = right_connected_.load(std::memory_order_relaxed) ? in[1] : l;
    out[0] = l;
    out[1] = r;
    // The gain acts on this sum alone; the outputs and the light level stay ungained.
    ring_->samples.push((l + r) * 0.5f * gain_.load(std::memory_order_relaxed));
    // fmax() returns the other operand when one is NaN, so a NaN input does not stick in the
    // level.
    level_ = std::fmax(std::fmax(level_ * decay_, std::fabs(l)), std::fabs(r));
}

// Values that are not finite are ignored and the number knobs kept in their
// ranges: a NaN smoothing would stick in the curve and a floor far below the
// range would make the level grid endless.
void Spectrum::set_param(std::uint32_t index, float value) {
    if (!std::isfinite(value))
        return;
    switch (index) {
    case 0:
        gain_.store(std::pow(10.0f, std::clamp(value, -24.0f, 24.0f) / 20.0f),
                    std::memory_order_relaxed);
        break;
    case 1:
        ring_->floor.store(std::clamp(value, -120.0f, -24.0f), std::memory_order_relaxed);
        break;
    case 2:
        ring_->smooth.store(std::clamp(value, 0.0f, 0.95f), std::memory_order_relaxed);
        break;
    case 3:
        // Needs no clamp, as the screen only compares it with 0.5; the same goes for hold.
        ring_->scale.store(value, std::memory_order_relaxed);
        break;
    case 4:
        ring_->hold.store(value, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void Spectrum::connected(std::span<const bool> inputs) {
    right_connected_.store(inputs.size() < 2 || inputs[1], std::memory_order_relaxed);
}

std::uint32_t Spectrum::lights(std::span<float> out) {
    if (out.size() >= 2) {
        // Level 5 is 0 dB. The 1e-9 keeps the logarithm off zero, yet is too small to change 1.0
        // in a float, so a level of exactly 5 does not light the clip value.
        const float db = 20.0f * std::log10(level_ / 5.0f + 1e-9f);
        out[0] = std::clamp((db + 48.0f) / 48.0f, 0.0f, 1.0f);
        out[1] = db > 0 ? 1.0f : 0.0f;
    }
    return 2;
}

} // namespace spectrum
