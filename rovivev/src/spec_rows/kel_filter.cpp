/*
 * Constant rows describe two filters, a resonator, a compressor, a folder and a ring module, and
 * rows_kel_filter returns a view of them that stays valid for the whole program. Some port arrays
 * serve several rows: filter_in belongs to both SVF and Ladder, and mono_out to Resonator, Folder
 * and Ring, so an edit there reaches each of them. Indices in a retired input count positions in
 * the knob array of the same row.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

// The filters' cutoff CV input is retired; its depth knob is "FM" (knob 3).
constexpr PortSpec filter_in[] = {
    {.name = "In"},
    {.name = "V/Oct", .signal = control},
    {.name = "FM",
     .signal = control,
     .retired = Retired{.rate = Rate::octaves(1.0f), .depth = 3, .knob = 0}},
};

constexpr PortSpec svf_out[] = {{.name = "LP"}, {.name = "BP"}, {.name = "HP"}, {.name = "Notch"}};

// Freq has to stay at 0 and FM at 3, because filter_in names those positions as target and depth.
// FM starts at 0, the middle of its -1 to 1 range, so the depth is nil until it is turned.
constexpr ParamSpec svf_knobs[] = {
    knob("Freq", "Hz", 20.0f, 20000.0f, 1000.0f, Scaling::exponential),
    knob("Res", "", 0.0f, 1.0f, 0.2f),
    knob("Drive", "", 0.0f, 1.0f, 0.0f),
    knob("FM", "", -1.0f, 1.0f, 0.0f),
    knob("KBT", "", 0.0f, 1.0f, 0.0f),
};

constexpr PortSpec ladder_out[] = {
    {.name = "LP24"},
    {.name = "LP12"},
    {.name = "BP"},
    {.name = "HP"},
};

// The first five knobs have the same names and positions as in svf_knobs, which is what lets both
// filters share filter_in. Bass sits at the end, where it shifts no index.
constexpr ParamSpec ladder_knobs[] = {
    knob("Freq", "Hz", 20.0f, 20000.0f, 1000.0f, Scaling::exponential),
    knob("Res", "", 0.0f, 1.0f, 0.3f),
    knob("Drive", "", 0.0f, 1.0f, 0.2f),
    knob("FM", "", -1.0f, 1.0f, 0.0f),
    knob("KBT", "", 0.0f, 1.0f, 0.0f),
    knob("Bass", "", 0.0f, 1.0f, 0.5f),
};

// V/Oct is marked as a pitch input here but not in filter_in, so code that picks inputs by that
// flag treats the two differently.
constexpr PortSpec resonator_in[] = {
    {.name = "In"},
    {.name = "Strike", .signal = logic},
    {.name = "V/Oct", .signal = control, .pitch = true},
};

constexpr PortSpec mono_out[] = {{.name = "Out"}};

constexpr std::string_view models[] = {"Harm", "Odd", "Bar", "Bell"};

// KBT at 2 and KB at 7 are separate switches with similar names, and both start on the second
// entry of off_on.
constexpr ParamSpec resonator_knobs[] = {
    knob("Tune", "st", -48.0f, 48.0f, 0.0f),
    knob("Fine", "ct", -100.0f, 100.0f, 0.0f),
    choice("KBT", off_on, 1),
    choice("Model", models, 0),
    knob("Decay", "s", 0.05f, 20.0f, 1.5f, Scaling::time),
    knob("Damping", "", 0.0f, 1.0f, 0.4f),
    knob("Bright", "", 0.0f, 1.0f, 0.5f),
    choice("KB", off_on, 1),
};

constexpr PortSpec compressor_in[] = {{.name = "L"}, {.name = "R"}, {.name = "Side"}};

constexpr PortSpec compressor_out[] = {
    {.name = "L"},
    {.name = "R"},
    {.name = "GR", .signal = control},
};

// A Ratio of 1 means no compression, and being above 0 it is also a usable start for exponential
// scaling.
constexpr ParamSpec compressor_knobs[] = {
    knob("Thresh", "dB", -40.0f, 0.0f, -12.0f),
    knob("Ratio", "", 1.0f, 20.0f, 4.0f, Scaling::exponential),
    knob("Attack", "s", 0.0001f, 0.1f, 0.005f, Scaling::time),
    knob("Release", "s", 0.01f, 2.0f, 0.15f, Scaling::time),
    knob("Knee", "dB", 0.0f, 12.0f, 6.0f),
    knob("Makeup", "dB", 0.0f, 24.0f, 0.0f),
    knob("Mix", "", 0.0f, 1.0f, 1.0f),
};

// The target is Fold at position 0 of folder_knobs. No depth index is set here, unlike in
// filter_in.
constexpr PortSpec folder_in[] = {
    {.name = "In"},
    {.name = "Fold", .signal = control, .retired = Retired{.rate = Rate::add(1.0f), .knob = 0}},
};

constexpr ParamSpec folder_knobs[] = {
    knob("Fold", "", 0.5f, 10.0f, 1.0f, Scaling::exponential),
    knob("Bias", "V", -5.0f, 5.0f, 0.0f),
    knob("Mix", "", 0.0f, 1.0f, 1.0f),
};

constexpr PortSpec ring_in[] = {{.name = "X"}, {.name = "Y"}};

constexpr ParamSpec ring_knobs[] = {knob("Mix", "", 0.0f, 1.0f, 1.0f)};

constexpr Spec specs[] = {
    {.kind = "kel/SVF",
     .category = "filter",
     .inputs = filter_in,
     .outputs = svf_out,
     .params = svf_knobs},
    {.kind = "kel/Ladder",
     .category = "filter",
     .inputs = filter_in,
     .outputs = ladder_out,
     .params = ladder_knobs},
    {.kind = "kel/Resonator",
     .category = "filter",
     .inputs = resonator_in,
     .outputs = mono_out,
     .params = resonator_knobs},
    {.kind = "kel/Compressor",
     .category = "level",
     .inputs = compressor_in,
     .outputs = compressor_out,
     .params = compressor_knobs},
    {.kind = "kel/Folder",
     .category = "shaper",
     .inputs = folder_in,
     .outputs = mono_out,
     .params = folder_knobs},
    {.kind = "kel/Ring",
     .category = "level",
     .inputs = ring_in,
     .outputs = mono_out,
     .params = ring_knobs},
};

} // namespace

std::span<const Spec> rows_kel_filter() {
    return specs;
}

} // namespace rovivev::spec::rows
