/*
 * Two sample players, Sampler and Grains, are described as constant rows behind rows_kel_sampler.
 * Both select from the shared samples list with knob 0, and both have retired inputs that point
 * into their own knob arrays by position. The two knob orders differ after the first entry, so an
 * index taken from one module is wrong for the other: Tune is 1 in Sampler and 8 in Grains.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

// Holds 128 names from 1, so index 0 is sample 1. The retired Sample inputs add 12 per step, which
// moves index 0 to index 12, named 13.
constexpr auto samples = numbered(1, 128);

constexpr PortSpec sampler_in[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "Trig", .signal = logic},
    {.name = "Sample", .signal = control, .retired = Retired{.rate = Rate::add(12.0f), .knob = 0}},
    {.name = "Start", .signal = control, .retired = Retired{.rate = Rate::add(0.1f), .knob = 4}},
};

constexpr PortSpec sampler_out[] = {
    {.name = "L"},
    {.name = "R"},
    {.name = "End", .signal = logic},
};

constexpr std::string_view play_modes[] = {"Once", "Gate", "Loop"};
constexpr std::string_view directions[] = {"Fwd", "Rev"};

// Sample at 0 and Start at 4 are the targets named in sampler_in. Attack starts at its own
// minimum, 0.0001 s, and Start 0 with Length 1 selects the full span.
constexpr ParamSpec sampler_knobs[] = {
    choice("Sample", samples, 0),
    knob("Tune", "st", -48.0f, 48.0f, 0.0f),
    knob("Fine", "ct", -100.0f, 100.0f, 0.0f),
    choice("KBT", off_on, 1),
    knob("Start", "", 0.0f, 1.0f, 0.0f),
    knob("Length", "", 0.0f, 1.0f, 1.0f),
    choice("Mode", play_modes, 0),
    choice("Dir", directions, 0),
    knob("Attack", "s", 0.0001f, 5.0f, 0.0001f, Scaling::exponential),
    knob("Release", "s", 0.003f, 10.0f, 0.05f, Scaling::exponential),
    knob("Velocity", "", 0.0f, 1.0f, 0.0f),
    knob("Level", "", 0.0f, 2.0f, 1.0f),
    choice("KB", off_on, 1),
};

// Pos is the one input here with a depth knob, 2 ("CV"), and it targets knob 1. Size and Dens
// target knobs 5 and 6 in octaves, so one octave up takes Size from 0.1 s to 0.2 s and Density
// from 20 Hz to 40 Hz.
constexpr PortSpec grains_in[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "Trig", .signal = logic},
    {.name = "Reset", .signal = logic},
    {.name = "Pos",
     .signal = control,
     .retired = Retired{.rate = Rate::add(0.1f), .depth = 2, .knob = 1}},
    {.name = "Size", .signal = control, .retired = Retired{.rate = Rate::octaves(1.0f), .knob = 5}},
    {.name = "Dens", .signal = control, .retired = Retired{.rate = Rate::octaves(1.0f), .knob = 6}},
    {.name = "Sample", .signal = control, .retired = Retired{.rate = Rate::add(12.0f), .knob = 0}},
};

constexpr PortSpec grains_out[] = {{.name = "L"}, {.name = "R"}};

// Positions 0, 1, 2, 5 and 6 are referred to by grains_in. A knob inserted before Density would
// redirect one or more of those inputs without a compile error.
constexpr ParamSpec grains_knobs[] = {
    choice("Sample", samples, 0),
    knob("Pos", "", 0.0f, 1.0f, 0.0f),
    knob("CV", "", -1.0f, 1.0f, 1.0f),
    knob("Scan", "", -2.0f, 2.0f, 1.0f),
    knob("Spray", "", 0.0f, 1.0f, 0.02f),
    knob("Size", "s", 0.005f, 2.0f, 0.1f, Scaling::exponential),
    knob("Density", "Hz", 0.5f, 200.0f, 20.0f, Scaling::exponential),
    knob("Jitter", "", 0.0f, 1.0f, 0.5f),
    knob("Tune", "st", -48.0f, 48.0f, 0.0f),
    knob("Fine", "ct", -100.0f, 100.0f, 0.0f),
    choice("KBT", off_on, 1),
    knob("Detune", "st", 0.0f, 12.0f, 0.0f),
    knob("Spread", "", 0.0f, 1.0f, 0.5f),
    knob("Reverse", "", 0.0f, 1.0f, 0.0f),
    knob("Level", "", 0.0f, 2.0f, 1.0f),
};

constexpr Spec specs[] = {
    {.kind = "kel/Sampler",
     .category = "osc",
     .inputs = sampler_in,
     .outputs = sampler_out,
     .params = sampler_knobs},
    {.kind = "kel/Grains",
     .category = "osc",
     .inputs = grains_in,
     .outputs = grains_out,
     .params = grains_knobs},
};

} // namespace

std::span<const Spec> rows_kel_sampler() {
    return specs;
}

} // namespace rovivev::spec::rows
