/*
 * Builds a constant table of sixteen "io" kinds and hands it out as a read-only span. Small
 * constexpr helpers make the port and knob entries, these are gathered into named lists, and each
 * row of the table picks the lists it needs. Some lists serve more than one row, so an edit to one
 * can change several kinds. Nothing is computed or modified at run time, and there is no call
 * order to respect. Helpers and lists must be declared above the rows that use them.
 */
#include "spec_rows/rows.hpp"

// Legacy keyboard, controller, audio input/output and MIDI kinds.

namespace rovivev::spec::rows {

namespace {

// Sets only name and signal, so any other PortSpec field keeps its default; no port in this table
// is tied to a knob by index. Pass string literals as names, since their characters last for the
// whole program.
constexpr PortSpec port(std::string_view name, Signal signal) {
    return {.name = name, .signal = signal};
}

// The signal is fixed to control, and the pitch flag is what sets the result apart from port(name,
// control).
constexpr PortSpec pitch_port(std::string_view name) {
    return {.name = name, .signal = control, .pitch = true};
}

// A whole-number switch, selector or channel knob.
constexpr ParamSpec plain(std::string_view name, float max, float default_) {
    // Both ends are included: plain("Source", 3, 0) gives the four whole values 0 to 3 and starts
    // at 0. The default is not checked against max, so the caller must keep it in range.
    return {.name = name,
            .min = 0,
            .max = max,
            .default_ = default_,
            .mapping = Mapping::plain(),
            .scaling = Scaling::stepped};
}

// A 0..127 knob that the module interprets itself.
constexpr ParamSpec legacy(std::string_view name, float default_) {
    // Differs from plain in more than its range: the mapping is legacy and the scaling linear, so
    // the entry is not marked as stepped even where it holds a note or controller number.
    return {.name = name,
            .min = 0,
            .max = 127,
            .default_ = default_,
            .mapping = Mapping::legacy(),
            .scaling = Scaling::linear};
}

// Pitch and Note both carry the pitch flag; Lin, Release and Exp are ordinary control signals.
constexpr PortSpec keyboard_out[] = {
    pitch_port("Pitch"),      port("Gate", logic), port("Lin", control),
    port("Release", control), pitch_port("Note"),  port("Exp", control),
};

constexpr PortSpec mono_key_out[] = {pitch_port("Pitch"), port("Gate", logic),
                                     port("Vel", control)};
constexpr ParamSpec mono_key_params[] = {plain("Priority", 2, 0)};

constexpr PortSpec device_out[] = {
    port("Wheel", control),   port("AftTouch", control), port("CtrlPedal", control),
    port("Sustain", logic),   port("Stick", control),    port("GWheel1", control),
    port("GWheel2", control),
};

constexpr PortSpec status_out[] = {port("PatchActive", logic), port("VarActive", logic),
                                   port("VoiceNo", control)};

// Used by both In2 and FxIn, so a change to these ports affects the two kinds together.
constexpr PortSpec stereo_audio_out[] = {port("L", audio), port("R", audio)};
// Source has four choices here but only two in in4_params, which is why the two lists cannot be
// merged.
constexpr ParamSpec in2_params[] = {plain("Source", 3, 0), plain("On", 1, 1), plain("Pad", 3, 1)};
constexpr PortSpec in4_out[] = {port("Out1", audio), port("Out2", audio), port("Out3", audio),
                                port("Out4", audio)};
// Also the knob list of FxIn, although that kind has the stereo outputs of In2. Widening Source
// for In4 would widen it for FxIn too.
constexpr ParamSpec in4_params[] = {plain("Source", 1, 0), plain("On", 1, 1), plain("Pad", 3, 1)};

constexpr PortSpec out2_in[] = {port("L", audio), port("R", audio)};
// Pad stops at 1 and starts at 0 on the output side, whereas the input lists allow 0 to 3 and
// start at 1.
constexpr ParamSpec out2_params[] = {plain("Dest", 5, 0), plain("On", 1, 1), plain("Pad", 1, 0)};
constexpr PortSpec out4_in[] = {port("In1", audio), port("In2", audio), port("In3", audio),
                                port("In4", audio)};
constexpr ParamSpec out4_params[] = {plain("Dest", 2, 0), plain("On", 1, 1), plain("Pad", 1, 0)};

// Note is a plain control port here, without the pitch flag that keyboard_out sets on its port of
// the same name.
constexpr PortSpec note_send_in[] = {port("Gate", logic), port("Vel", control),
                                     port("Note", control)};
// Vel and Note name both an input and a knob. They sit in separate lists, so the names do not
// clash, but a lookup by name has to know which list it is searching.
constexpr ParamSpec note_send_params[] = {legacy("Vel", 100), legacy("Note", 64),
                                          plain("Channel", 20, 0)};

constexpr PortSpec ctrl_send_in[] = {port("Send", logic), port("Value", control)};
constexpr PortSpec ctrl_send_out[] = {port("Ctrl", logic)};
// Channel runs from 0 to 20 here. The top value differs between the kinds in this table (16, 17 or
// 20), so check the row before copying a Channel entry.
constexpr ParamSpec ctrl_send_params[] = {legacy("Control", 1), legacy("Value", 0),
                                          plain("Channel", 20, 0)};

constexpr PortSpec pc_send_in[] = {port("Send", logic), port("Program", control)};
constexpr PortSpec pc_send_out[] = {port("Out", logic)};
constexpr ParamSpec pc_send_params[] = {legacy("Program", 0), plain("Channel", 16, 0)};

constexpr PortSpec automate_in[] = {port("Send", logic)};
constexpr PortSpec automate_out[] = {port("Echo", logic)};
// Echo is a switch in this list and also the name of the logic output in automate_out.
constexpr ParamSpec automate_params[] = {legacy("Control", 7), legacy("Value", 64),
                                         plain("Channel", 20, 0), plain("Echo", 1, 0)};

constexpr PortSpec ctrl_rcv_out[] = {port("Rcv", logic), port("Val", control)};
constexpr ParamSpec ctrl_rcv_params[] = {legacy("Control", 7), plain("Channel", 16, 0)};

constexpr PortSpec note_rcv_out[] = {port("Gate", logic), port("Vel", control),
                                     port("RelVel", control)};
constexpr ParamSpec note_rcv_params[] = {legacy("Note", 64), plain("Channel", 17, 0)};

// The two note limits default to 0 and 127, the full span of the knobs. Receive and send channels
// have different tops, 17 and 20.
constexpr ParamSpec note_zone_params[] = {
    plain("RcvChan", 17, 0), legacy("NoteMin", 0),    legacy("NoteMax", 127),
    legacy("Transp", 64),    plain("SndChan", 20, 0), plain("Filter", 1, 0),
};

// Rows leave out the lists they do not have: Keyboard, Device and status set only outputs, and
// NoteZone sets only params. Omitted fields take the defaults of Spec. Those that are present must
// stay in declaration order, or the initializer will not compile.
constexpr Spec specs[] = {
    {.kind = "Keyboard",
     .category = "io",
     .outputs = keyboard_out,
     .legacy = true,
     .legacy_type = 1},
    {.kind = "MonoKey",
     .category = "io",
     .outputs = mono_key_out,
     .params = mono_key_params,
     .legacy = true,
     .legacy_type = 199},
    {.kind = "Device", .category = "io", .outputs = device_out, .legacy = true, .legacy_type = 30},
    {.kind = "status", .category = "io", .outputs = status_out, .legacy = true, .legacy_type = 197},
    {.kind = "In2",
     .category = "io",
     .outputs = stereo_audio_out,
     .params = in2_params,
     .legacy = true,
     .legacy_type = 170},
    {.kind = "In4",
     .category = "io",
     .outputs = in4_out,
     .params = in4_params,
     .legacy = true,
     .legacy_type = 171},
    {.kind = "FxIn",
     .category = "io",
     .outputs = stereo_audio_out,
     .params = in4_params,
     .legacy = true,
     .legacy_type = 127},
    {.kind = "Out2",
     .category = "io",
     .inputs = out2_in,
     .params = out2_params,
     .legacy = true,
     .legacy_type = 4},
    {.kind = "Out4",
     .category = "io",
     .inputs = out4_in,
     .params = out4_params,
     .legacy = true,
     .legacy_type = 3},
    {.kind = "NoteSend",
     .category = "io",
     .inputs = note_send_in,
     .params = note_send_params,
     .legacy = true,
     .legacy_type = 143},
    {.kind = "CtrlSend",
     .category = "io",
     .inputs = ctrl_send_in,
     .outputs = ctrl_send_out,
     .params = ctrl_send_params,
     .legacy = true,
     .legacy_type = 141},
    {.kind = "PCSend",
     .category = "io",
     .inputs = pc_send_in,
     .outputs = pc_send_out,
     .params = pc_send_params,
     .legacy = true,
     .legacy_type = 142},
    {.kind = "Automate",
     .category = "io",
     .inputs = automate_in,
     .outputs = automate_out,
     .params = automate_params,
     .legacy = true,
     .legacy_type = 57},
    {.kind = "CtrlRcv",
     .category = "io",
     .outputs = ctrl_rcv_out,
     .params = ctrl_rcv_params,
     .legacy = true,
     .legacy_type = 147},
    {.kind = "NoteRcv",
     .category = "io",
     .outputs = note_rcv_out,
     .params = note_rcv_params,
     .legacy = true,
     .legacy_type = 148},
    {.kind = "NoteZone",
     .category = "io",
     .params = note_zone_params,
     .legacy = true,
     .legacy_type = 149},
};

} // namespace

// Returns a view of static data, valid for the life of the program. Rows appear in the order
// written above, not in legacy_type order: the first two carry 1 and 199.
std::span<const Spec> rows_legacy_io() {
    return specs;
}

} // namespace rovivev::spec::rows
