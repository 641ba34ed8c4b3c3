/*
 * Supplies the spec rows of three filter kinds as compile-time data. Ports and knobs are gathered
 * in arrays, which the specs array ties together per kind for rows_faust to hand out. Retired FM
 * inputs refer to knobs by index, so the numbers noted beside the knobs are part of the data's
 * meaning and must follow any reordering.
 */
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

// Every knob of these kinds hands its stored value to the module unchanged.
constexpr ParamSpec direct(std::string_view name, std::string_view unit, float min, float max,
                           float def, Scaling scaling = Scaling::linear) {
    // The unit is a label and converts nothing: with a direct mapping, 80 on a "%" knob reaches
    // the module as 80, not 0.8.
    return {.name = name,
            .unit = unit,
            .min = min,
            .max = max,
            .default_ = def,
            .mapping = Mapping::direct(),
            .scaling = scaling};
}

// Old patches cabled "FM" as a frequency modulation input; its cables now go into "Freq"
// (knob 0), scaled by the old "FM" depth knob.
constexpr Retired fm_onto_freq(std::uint8_t depth) {
    // Knob 0 is fixed here, so a kind that uses this must list "Freq" first.
    return {.rate = Rate::octaves(1.0f), .depth = depth, .knob = 0};
}

constexpr PortSpec mooglp_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec mooglp_out[] = {
    {.name = "Out", .signal = audio},
};
constexpr ParamSpec mooglp_params[] = {
    direct("Freq", "Hz", 20, 20000, 1000, Scaling::exponential), // 0
    direct("Res", "", 0, 1, 0.5f),                               // 1
};

// Depth 6 is the index of "FM" in comb_params. It makes Spec::hidden(6) true, while hidden(0)
// stays false and "Freq" remains visible.
constexpr PortSpec comb_in[] = {
    {.name = "In", .signal = audio},
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "FM", .signal = audio, .retired = fm_onto_freq(6)},
};
constexpr PortSpec comb_out[] = {
    {.name = "Out", .signal = audio},
    {.name = "L", .signal = audio},
    {.name = "R", .signal = audio},
};
// Half travel of "Freq" is 20 * sqrt(5000 / 20), about 316. A knob inserted before "FM" would need
// a new depth in comb_in.
constexpr ParamSpec comb_params[] = {
    direct("Freq", "Hz", 20, 5000, 220, Scaling::exponential), // 0
    direct("Combs", "", 1, 8, 3, Scaling::stepped),            // 1
    direct("Spread", "st", 0, 24, 7),                          // 2
    direct("Feedback", "%", -99, 99, 80),                      // 3
    direct("Damp", "%", 0, 100, 30),                           // 4
    direct("Mix", "%", 0, 100, 100),                           // 5
    direct("FM", "", -1, 1, 1),                                // 6
    direct("Track", "", 0, 1, 1),                              // 7
};

// In this kind the "FM" depth knob has index 4, not 6 as in the comb.
constexpr PortSpec notch_in[] = {
    {.name = "In", .signal = audio},
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "FM", .signal = audio, .retired = fm_onto_freq(4)},
};
constexpr PortSpec notch_out[] = {
    {.name = "Out", .signal = audio},
    {.name = "Band", .signal = audio},
};
// "Width" can use the exponential taper because it starts at 0.05; its half travel is 0.05 *
// sqrt(80), about 0.45.
constexpr ParamSpec notch_params[] = {
    direct("Freq", "Hz", 20, 20000, 1000, Scaling::exponential), // 0
    direct("Width", "oct", 0.05f, 4, 1, Scaling::exponential),   // 1
    direct("Depth", "%", 0, 100, 100),                           // 2
    direct("Steep", "", 0, 1, 0, Scaling::stepped),              // 3
    direct("FM", "", -1, 1, 1),                                  // 4
    direct("Track", "", 0, 1, 0),                                // 5
};

// Each kind must match its text in kind_table, or the built-in table passes over the row.
constexpr Spec specs[] = {
    {.kind = "faust/MoogLP",
     .category = "filter",
     .inputs = mooglp_in,
     .outputs = mooglp_out,
     .params = mooglp_params},
    {.kind = "faust/Comb",
     .category = "filter",
     .inputs = comb_in,
     .outputs = comb_out,
     .params = comb_params},
    {.kind = "faust/Notch",
     .category = "filter",
     .inputs = notch_in,
     .outputs = notch_out,
     .params = notch_params},
};

} // namespace

std::span<const Spec> rows_faust() {
    return specs;
}

} // namespace rovivev::spec::rows
