/*
 * Constant rows describe the modules that link a patch to the outside, such as Out, In, Keys,
 * NoteOut and CCOut, along with a mixer, a VCA, an attenuator and a scope. A row names just the
 * members it needs: Out has no outputs, In has no inputs and Controls has no knobs, so those
 * members keep their defaults. Several port arrays are used twice, and choice defaults are
 * zero-based indices into name lists.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

// The same pair forms the inputs of kel/Out and the outputs of kel/In, so a port renamed here
// changes in both.
constexpr PortSpec stereo[] = {{.name = "L"}, {.name = "R"}};

constexpr std::string_view destinations[] = {"Main", "FX", "Out 2", "Out 3", "Out 4"};
constexpr std::string_view clips[] = {"Soft", "Off"};

constexpr ParamSpec out_knobs[] = {
    choice("Dest", destinations, 0),
    knob("Level", "", 0.0f, 4.0f, 1.0f),
    choice("Clip", clips, 0),
};

constexpr std::string_view sources[] = {"FX", "Main In", "Side In"};

constexpr ParamSpec in_knobs[] = {
    knob("Level", "", 0.0f, 4.0f, 1.0f),
    choice("Source", sources, 0),
};

constexpr PortSpec keys_out[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "Gate", .signal = logic},
    {.name = "Trig", .signal = logic},
    {.name = "Vel", .signal = control},
    {.name = "Rel", .signal = control},
};

constexpr std::string_view key_sources[] = {"Voice", "Last", "Low", "High"};

constexpr ParamSpec keys_knobs[] = {choice("Key", key_sources, 0)};

constexpr PortSpec controls_out[] = {
    {.name = "Wheel", .signal = control}, {.name = "Bend", .signal = control},
    {.name = "Touch", .signal = control}, {.name = "Pedal", .signal = control},
    {.name = "Sustain", .signal = logic},
};

constexpr PortSpec mixer_in[] = {{.name = "1"}, {.name = "2"}, {.name = "3"}, {.name = "4"}};
constexpr PortSpec mixer_out[] = {{.name = "Mix"}};

// The first four knobs have the names and order of the ports in mixer_in, so knob index and input
// index agree; Master follows at index 4.
constexpr ParamSpec mixer_knobs[] = {
    knob("1", "", 0.0f, 1.5f, 1.0f),      knob("2", "", 0.0f, 1.5f, 1.0f),
    knob("3", "", 0.0f, 1.5f, 1.0f),      knob("4", "", 0.0f, 1.5f, 1.0f),
    knob("Master", "", 0.0f, 1.5f, 1.0f),
};

constexpr PortSpec vca_in[] = {{.name = "In"}, {.name = "CV", .signal = control}};
constexpr PortSpec vca_out[] = {{.name = "Out"}};

constexpr std::string_view responses[] = {"Lin", "Exp"};

constexpr ParamSpec vca_knobs[] = {
    knob("Level", "", 0.0f, 2.0f, 1.0f),
    choice("Response", responses, 0),
};

// Both sides of kel/Atten use this array, so inputs and outputs cannot drift apart in number, name
// or signal type.
constexpr PortSpec atten_ports[] = {
    {.name = "A", .signal = control},
    {.name = "B", .signal = control},
};

// Each channel has a factor followed by an offset in volts. The defaults, factor 1 and offset 0,
// leave a value unchanged whichever is applied first.
constexpr ParamSpec atten_knobs[] = {
    knob("×A", "", -2.0f, 2.0f, 1.0f),
    knob("+A", "V", -10.0f, 10.0f, 0.0f),
    knob("×B", "", -2.0f, 2.0f, 1.0f),
    knob("+B", "V", -10.0f, 10.0f, 0.0f),
};

constexpr PortSpec scope_ports[] = {{.name = "A"}, {.name = "B"}};

constexpr std::string_view scope_triggers[] = {"Free", "A"};

// Both range choices start at index 2 of volt_ranges, and Trig starts at 1, which is "A" rather
// than "Free".
constexpr ParamSpec scope_knobs[] = {
    knob("Time", "s", 0.001f, 2.0f, 0.01f, Scaling::time),
    choice("A", volt_ranges, 2),
    choice("B", volt_ranges, 2),
    choice("Trig", scope_triggers, 1),
};

constexpr PortSpec note_out_in[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "Gate", .signal = logic},
    {.name = "Vel", .signal = control},
};

// Names start at 1 while indices start at 0, so channel 10 has index 9 and a default of 0 means
// channel 1.
constexpr auto channels = numbered(1, 16);
// This list starts at 0, so index and controller number agree, up to 127.
constexpr auto controllers = numbered(0, 127);

constexpr ParamSpec note_out_knobs[] = {choice("Channel", channels, 0)};

constexpr PortSpec cc_out_in[] = {
    {.name = "CV 1", .signal = control},
    {.name = "CV 2", .signal = control},
    {.name = "CV 3", .signal = control},
    {.name = "CV 4", .signal = control},
};

// Because of the different starting numbers, Channel 0 selects channel 1, whereas CC 1 with
// default 1 selects controller 1. Do not apply the channel's offset of one to the controllers.
constexpr ParamSpec cc_out_knobs[] = {
    choice("Channel", channels, 0), choice("CC 1", controllers, 1), choice("CC 2", controllers, 2),
    choice("CC 3", controllers, 3), choice("CC 4", controllers, 4),
};

constexpr Spec specs[] = {
    {.kind = "kel/Out", .category = "io", .inputs = stereo, .params = out_knobs},
    {.kind = "kel/In", .category = "io", .outputs = stereo, .params = in_knobs},
    {.kind = "kel/Keys", .category = "io", .outputs = keys_out, .params = keys_knobs},
    {.kind = "kel/Controls", .category = "io", .outputs = controls_out},
    {.kind = "kel/Mixer",
     .category = "mixer",
     .inputs = mixer_in,
     .outputs = mixer_out,
     .params = mixer_knobs},
    {.kind = "kel/VCA",
     .category = "level",
     .inputs = vca_in,
     .outputs = vca_out,
     .params = vca_knobs},
    {.kind = "kel/Atten",
     .category = "level",
     .inputs = atten_ports,
     .outputs = atten_ports,
     .params = atten_knobs},
    {.kind = "kel/Scope",
     .category = "io",
     .inputs = scope_ports,
     .outputs = scope_ports,
     .params = scope_knobs},
    {.kind = "kel/NoteOut", .category = "io", .inputs = note_out_in, .params = note_out_knobs},
    {.kind = "kel/CCOut", .category = "io", .inputs = cc_out_in, .params = cc_out_knobs},
};

} // namespace

std::span<const Spec> rows_kel_io() {
    return specs;
}

} // namespace rovivev::spec::rows
