/*
 * Two oscillators, VCO and Wavetable, are described here as constant rows that rows_kel_osc
 * exposes as a view. Their knob arrays begin alike, with Tune, Fine, KBT and FM at 0 to 3, so the
 * FM input can name depth 3 in both. After that the layouts differ, and the retired inputs need
 * their own indices.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

// PWM scales by knob 5, also called PWM, and targets knob 4, Width. At full depth, five steps of
// 0.09 take Width from 0.5 to 0.95, still below its 0.98 limit.
constexpr PortSpec vco_in[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "FM", .signal = audio, .depth = 3},
    {.name = "Sync", .signal = audio},
    {.name = "PWM",
     .signal = control,
     .retired = Retired{.rate = Rate::add(0.09f), .depth = 5, .knob = 4}},
};

constexpr PortSpec vco_out[] = {
    {.name = "Sine"},
    {.name = "Tri"},
    {.name = "Saw"},
    {.name = "Square"},
};

constexpr ParamSpec vco_knobs[] = {
    knob("Tune", "st", -48.0f, 48.0f, 0.0f),
    knob("Fine", "ct", -100.0f, 100.0f, 0.0f),
    choice("KBT", off_on, 1),
    knob("FM", "", 0.0f, 1.0f, 1.0f),
    knob("Width", "", 0.02f, 0.98f, 0.5f),
    knob("PWM", "", 0.0f, 1.0f, 0.0f),
};

// Pos targets knob 5 through depth knob 6, named "CV". Ten steps of 0.1 span the whole 0 to 1
// range of the knob.
constexpr PortSpec wavetable_in[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "FM", .signal = audio, .depth = 3},
    {.name = "Sync", .signal = audio},
    {.name = "Pos",
     .signal = control,
     .retired = Retired{.rate = Rate::add(0.1f), .depth = 6, .knob = 5}},
};

constexpr PortSpec wavetable_out[] = {{.name = "Out"}};

constexpr std::string_view tables[] = {"Basic", "Pulse", "Additive", "Resonant", "Sync",
                                       "FM",    "Fold",  "Vowels",   "Bits",     "File"};
constexpr std::string_view scans[] = {"Mix", "Step"};

constexpr ParamSpec wavetable_knobs[] = {
    knob("Tune", "st", -48.0f, 48.0f, 0.0f),
    knob("Fine", "ct", -100.0f, 100.0f, 0.0f),
    choice("KBT", off_on, 1),
    knob("FM", "", 0.0f, 1.0f, 1.0f),
    choice("Table", tables, 0),
    knob("Pos", "", 0.0f, 1.0f, 0.0f),
    knob("CV", "", -1.0f, 1.0f, 1.0f),
    choice("Scan", scans, 0),
};

constexpr Spec specs[] = {
    {.kind = "kel/VCO",
     .category = "osc",
     .inputs = vco_in,
     .outputs = vco_out,
     .params = vco_knobs},
    {.kind = "kel/Wavetable",
     .category = "osc",
     .inputs = wavetable_in,
     .outputs = wavetable_out,
     .params = wavetable_knobs},
};

} // namespace

std::span<const Spec> rows_kel_osc() {
    return specs;
}

} // namespace rovivev::spec::rows
