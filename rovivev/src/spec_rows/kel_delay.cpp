/*
 * Constant tables describe the ports and knobs of five modules, four stereo effects and one
 * plucked voice. Each row of specs ties a module's port and knob arrays to its kind and category,
 * and rows_kel_delay hands out a view of those rows without copying. Retired inputs refer to knobs
 * by position in the array, so the order of delay_knobs and the indices in delay_in have to change
 * together.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

constexpr PortSpec stereo_in[] = {{.name = "L"}, {.name = "R"}};
constexpr PortSpec stereo_out[] = {{.name = "L"}, {.name = "R"}};

// Target 0 is Time and target 3 is Feedback in delay_knobs. The negative octave rate shortens
// Time: one octave down takes 0.375 s to 0.1875 s. An additive rate can move Feedback off 0, which
// a multiplying one cannot.
constexpr PortSpec delay_in[] = {
    {.name = "L"},
    {.name = "R"},
    {.name = "Time",
     .signal = control,
     .retired = Retired{.rate = Rate::octaves(-1.0f), .knob = 0}},
    {.name = "FB", .signal = control, .retired = Retired{.rate = Rate::add(0.1f), .knob = 3}},
};

constexpr std::string_view delay_modes[] = {"Stereo", "Ping-pong"};

// A choice default is an index into its name list: Mode 0 is "Stereo", and Division 13 is the
// fourteenth entry of divisions. A name inserted ahead of a default changes what that default
// selects.
constexpr ParamSpec delay_knobs[] = {
    knob("Time", "s", 0.001f, 4.0f, 0.375f, Scaling::time),
    choice("Sync", sync_modes, 0),
    choice("Division", divisions, 13),
    knob("Feedback", "", 0.0f, 1.2f, 0.4f),
    knob("Tone", "", -1.0f, 1.0f, 0.0f),
    choice("Mode", delay_modes, 0),
    knob("Mix", "", 0.0f, 1.0f, 0.3f),
};

constexpr ParamSpec chorus_knobs[] = {
    knob("Rate", "Hz", 0.02f, 5.0f, 0.3f, Scaling::exponential),
    knob("Depth", "", 0.0f, 1.0f, 0.5f),
    knob("Delay", "ms", 1.0f, 30.0f, 12.0f),
    knob("Width", "", 0.0f, 1.0f, 1.0f),
    knob("Mix", "", 0.0f, 1.0f, 0.5f),
};

constexpr std::string_view stages[] = {"4", "6", "8", "12"};

// Stages defaults to index 1, which is "6", not to one stage.
constexpr ParamSpec phaser_knobs[] = {
    knob("Rate", "Hz", 0.02f, 10.0f, 0.3f, Scaling::exponential),
    knob("Depth", "", 0.0f, 1.0f, 0.7f),
    knob("Center", "Hz", 100.0f, 4000.0f, 700.0f, Scaling::exponential),
    knob("FB", "", -0.95f, 0.95f, 0.5f),
    choice("Stages", stages, 1),
    knob("Width", "", 0.0f, 1.0f, 0.5f),
    knob("Mix", "", 0.0f, 1.0f, 0.5f),
};

// Pre-delay may be 0 under time scaling; the exponential knobs in these tables keep a minimum
// above 0, as a sweep by ratios cannot start from zero.
constexpr ParamSpec plate_knobs[] = {
    knob("Pre-delay", "s", 0.0f, 0.25f, 0.01f, Scaling::time),
    knob("Size", "", 0.25f, 2.0f, 1.0f),
    knob("Decay", "", 0.0f, 1.0f, 0.6f),
    knob("Damping", "", 0.0f, 1.0f, 0.3f),
    knob("Mod", "", 0.0f, 1.0f, 0.5f),
    knob("Mix", "", 0.0f, 1.0f, 0.3f),
};

constexpr PortSpec pluck_in[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "Trig", .signal = logic},
};

constexpr PortSpec pluck_out[] = {{.name = "Out"}};

constexpr ParamSpec pluck_knobs[] = {
    knob("Tune", "st", -48.0f, 48.0f, 0.0f),
    knob("Fine", "ct", -100.0f, 100.0f, 0.0f),
    choice("KBT", off_on, 1),
    knob("Decay", "s", 0.05f, 20.0f, 2.0f, Scaling::time),
    knob("Damping", "", 0.0f, 1.0f, 0.4f),
    knob("Tone", "", 0.0f, 1.0f, 0.7f),
    choice("KB", off_on, 1),
};

constexpr Spec specs[] = {
    {.kind = "kel/Delay",
     .category = "fx",
     .inputs = delay_in,
     .outputs = stereo_out,
     .params = delay_knobs},
    {.kind = "kel/Chorus",
     .category = "fx",
     .inputs = stereo_in,
     .outputs = stereo_out,
     .params = chorus_knobs},
    {.kind = "kel/Phaser",
     .category = "fx",
     .inputs = stereo_in,
     .outputs = stereo_out,
     .params = phaser_knobs},
    {.kind = "kel/Plate",
     .category = "fx",
     .inputs = stereo_in,
     .outputs = stereo_out,
     .params = plate_knobs},
    {.kind = "kel/Pluck",
     .category = "osc",
     .inputs = pluck_in,
     .outputs = pluck_out,
     .params = pluck_knobs},
};

} // namespace

std::span<const Spec> rows_kel_delay() {
    return specs;
}

} // namespace rovivev::spec::rows
