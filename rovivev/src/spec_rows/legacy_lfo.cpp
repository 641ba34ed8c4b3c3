// Legacy LFOs. Every port carries a control signal; a modulation input names the
// knob that scales it.

#include "spec_rows/legacy_knobs.hpp"
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

using legacy_knobs::fraction;
using legacy_knobs::knob;
using legacy_knobs::selector;

// Copied into both output lists, so renaming it renames the main output of all four LFO kinds.
// Sync is added after it, which keeps Out at position 0 everywhere.
constexpr PortSpec out = {.name = "Out", .signal = control};
constexpr PortSpec out_sync[] = {out, {.name = "Sync", .signal = control}};

// Counting lfo_a_params from zero, index 0 is Rate and index 3 is RateMod.
constexpr PortSpec lfo_a_in[] = {
    {.name = "RateIn", .signal = control, .knob = 0},
    {.name = "RateVar", .signal = control, .knob = 3},
};
constexpr PortSpec lfo_a_out[] = {out};
constexpr ParamSpec lfo_a_params[] = {
    knob("Rate", 64),          selector("Mode", 1, 0),  selector("KBT", 4, 0),
    knob("RateMod", 0),        selector("Wave", 5, 0),  selector("On", 1, 1),
    selector("OutType", 5, 4), selector("Range", 3, 1),
};

// RateVar uses index 1 here, not 3, because lfo_b_params puts RateMod straight after Rate. PhaseIn
// uses 9, the last entry. Rst has no knob.
constexpr PortSpec lfo_b_in[] = {
    {.name = "RateIn", .signal = control, .knob = 0},
    {.name = "RateVar", .signal = control, .knob = 1},
    {.name = "Rst", .signal = control},
    {.name = "PhaseIn", .signal = control, .knob = 9},
};
// PhaseMod is a fraction: a setting of 64 arrives as 64/128 = 0.5. New knobs belong after it,
// since an earlier insertion would shift the positions that lfo_b_in relies on.
constexpr ParamSpec lfo_b_params[] = {
    knob("Rate", 64),        knob("RateMod", 0),     selector("Range", 4, 1),
    selector("KBT", 4, 0),   selector("Wave", 3, 0), selector("Mode", 1, 0),
    knob("Phase", 0),        selector("On", 1, 1),   selector("OutType", 5, 4),
    fraction("PhaseMod", 0),
};

constexpr PortSpec lfo_c_in[] = {{.name = "RateIn", .signal = control, .knob = 0}};
constexpr ParamSpec lfo_c_params[] = {
    knob("Rate", 64),        selector("Mode", 1, 0), selector("OutType", 5, 4),
    selector("Range", 3, 1), selector("On", 1, 1),
};
// Wave is a mode in this kind and a knob in the other three, so it takes up no position in
// lfo_c_params. The count of 8 is a number of choices, whereas selector takes the highest value.
constexpr ModeSpec lfo_c_modes[] = {{.name = "Wave", .count = 8, .default_ = 0}};

constexpr PortSpec lfo_shp_a_in[] = {
    {.name = "RateIn", .signal = control, .knob = 0},
    {.name = "RateVar", .signal = control, .knob = 3},
    {.name = "Rst", .signal = control},
    {.name = "ShapeIn", .signal = control, .knob = 8},
    {.name = "PhaseIn", .signal = control, .knob = 6},
    // Unpatched, the wave runs forwards at the set rate.
    {.name = "Dir", .signal = control, .normal = 0.25f},
};
// lfo_shp_a_in depends on this order: 0 is Rate, 3 RateMod, 6 PhaseMod and 8 ShapeMod. PhaseMod
// stands before Phase, so swapping that pair would attach PhaseIn to the wrong knob.
constexpr ParamSpec lfo_shp_a_params[] = {
    knob("Rate", 64),       selector("Range", 4, 1),   selector("KBT", 4, 0),
    knob("RateMod", 0),     selector("On", 1, 1),      knob("Shape", 64),
    knob("PhaseMod", 0),    knob("Phase", 0),          knob("ShapeMod", 0),
    selector("Mode", 1, 0), selector("OutType", 5, 4), selector("Wave", 5, 0),
};

// LfoA and LfoC share the single-output list, while LfoB and LfoShpA use the one with Sync. Only
// LfoC sets .modes.
constexpr Spec specs[] = {
    {.kind = "LfoA",
     .category = "lfo",
     .inputs = lfo_a_in,
     .outputs = lfo_a_out,
     .params = lfo_a_params,
     .legacy = true,
     .legacy_type = 26},
    {.kind = "LfoB",
     .category = "lfo",
     .inputs = lfo_b_in,
     .outputs = out_sync,
     .params = lfo_b_params,
     .legacy = true,
     .legacy_type = 190},
    {.kind = "LfoC",
     .category = "lfo",
     .inputs = lfo_c_in,
     .outputs = lfo_a_out,
     .params = lfo_c_params,
     .modes = lfo_c_modes,
     .legacy = true,
     .legacy_type = 24},
    {.kind = "LfoShpA",
     .category = "lfo",
     .inputs = lfo_shp_a_in,
     .outputs = out_sync,
     .params = lfo_shp_a_params,
     .legacy = true,
     .legacy_type = 25},
};

} // namespace

// The span refers to constant static storage and takes its length, four rows, from the array.
std::span<const Spec> rows_legacy_lfo() {
    return specs;
}

} // namespace rovivev::spec::rows
