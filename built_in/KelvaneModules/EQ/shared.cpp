/*
 * Keeps the knob side of the equaliser: the rule that bounds each value, the atomic cells that
 * hold the results, and the module's parameter list and panel. Knobs 0 and 1 are Output and Scale;
 * after them come five per band, in the order shape, frequency, gain, Q, slope. spec() has to
 * declare its parameters in that same order, because the constructor copies defaults by position
 * and value_rule picks a range by position.
 */
#include "EQ/eq.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace eq {

namespace {

constexpr float default_freqs[band_count] = {40, 100, 250, 600, 1500, 3500, 8000, 16000};

// Stored float to a choice, toward zero; negative and NaN give 0.
std::uint32_t whole(float v) {
    return v >= 1 ? static_cast<std::uint32_t>(v) : 0;
}

} // namespace

const char* shape_label(std::uint32_t shape) {
    static constexpr const char* labels[] = {"Off",     "Bell",     "Low Shelf", "High Shelf",
                                             "Low Cut", "High Cut", "Notch",     "Band Pass"};
    // The labels repeat the Shape choices in spec() and must stay in step with them.
    return shape < 8 ? labels[shape] : "Off";
}

std::optional<float> value_rule(std::size_t index, float value) {
    if (index >= knob_count || !std::isfinite(value))
        return std::nullopt;
    if (index == 0)
        return std::clamp(value, -24.0f, 24.0f);
    if (index == 1)
        return std::clamp(value, -100.0f, 200.0f);
    // Index 13 gives (13 - 2) % 5 = 1, the frequency of the third band.
    switch ((index - 2) % 5) {
    case 0:
        // Clamping before rounding turns 7.6 into 7; 0.5 rounds up to 1.
        return std::round(std::clamp(value, 0.0f, 7.0f));
    case 1:
        return std::clamp(value, 20.0f, 20000.0f);
    case 2:
        return std::clamp(value, -24.0f, 24.0f);
    case 3:
        return std::clamp(value, 0.1f, 20.0f);
    default:
        return std::round(std::clamp(value, 0.0f, 2.0f));
    }
}

Shared::Shared(float working_rate) : rate(working_rate) {
    const auto spec = Equaliser::spec();
    for (std::size_t i = 0; i < knob_count; ++i)
        values[i].store(spec.params[i].default_value, std::memory_order_relaxed);
}

// A refused value leaves the cell as it was, so NaN cannot replace a good setting.
void Shared::put(std::size_t index, float value) {
    if (auto stored = value_rule(index, value))
        values[index].store(*stored, std::memory_order_relaxed);
}

// Five separate loads: a reader on another thread may see some knobs of a band before a change and
// others after it.
Band Shared::band(std::size_t n) const {
    return {whole(get(shape_knob(n))), whole(get(slope_knob(n))), get(freq_knob(n)),
            get(gain_knob(n)), get(q_knob(n))};
}

kelvane_module::Spec Equaliser::spec() {
    using kelvane_module::Param;
    kelvane_module::Spec s("native/EQ");
    s.vendor("Kelvane").category("filter").input("L").input("R").output("L").output("R");
    s.param(Param("Output", -24, 24, 0).unit("dB"));
    s.param(Param("Scale", -100, 200, 100).unit("%"));
    for (std::size_t n = 0; n < band_count; ++n) {
        const std::string band = "Band " + std::to_string(n + 1) + " ";
        s.param(Param::choice(
            band + "Shape",
            {"Off", "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass"},
            0));
        Param freq(band + "Freq", 20, 20000, default_freqs[n]);
        // Scaling is set on the named Param, which is then moved into the spec.
        freq.unit("Hz").scaling = kelvane_module::Scaling::exp;
        s.param(std::move(freq));
        s.param(Param(band + "Gain", -24, 24, 0).unit("dB"));
        Param q(band + "Q", 0.1f, 20, 1);
        q.scaling = kelvane_module::Scaling::exp;
        s.param(std::move(q));
        s.param(Param::choice(band + "Slope", {"12 dB", "24 dB", "48 dB"}, 0));
    }
    return s;
}

std::optional<kelvane_module::panel::Panel> Equaliser::panel() {
    kelvane_module::panel::Panel p(510, 300, true);
    p.input(0, 480, 8.5f).text("L", true, 471.5f, 8.5f, 7.5f);
    p.input(1, 501.5f, 8.5f).text("R", true, 492.8f, 8.5f, 7.5f);
    p.screen(6, 20, 498, 230);
    p.knob(1, 30, 270, 22).label("Scale");
    p.knob(0, 74, 270, 22).label("Output");
    p.output(0, 466, 285).label("L");
    p.output(1, 494, 285).label("R");
    return p;
}

} // namespace eq
