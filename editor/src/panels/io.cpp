// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// 2-In: 2 Inputs
constexpr Face in2_faces_0[] = {text("1/2"), text("3/4"), text("1/2"), text("3/4")};
// The order is the value order, so 0dB is value 1 on this input pad. The output pads start at 0dB,
// which makes it value 0 there; the two lists can't be shared.
constexpr Face in2_faces_1[] = {text("+6dB"), text("0dB"), text("-6dB"), text("-12dB")};
// The three controls are a button row, an on button and a cycle, and their faces or state say all
// there is to show. The none rows still hold places 0 to 2.
constexpr Display in2_displays[] = {
    none, // 0
    none, // 1
    none, // 2
};
// The row has four buttons but only two different texts, so position decides: 0 and 1 are the pair
// under In, 2 and 3 the pair under Bus. Value 2 is therefore Bus 1/2. Each meter has the number of
// its output and sits 9 units to its left, as meter(0) at 205 beside out(0) at 214.
constexpr Item in2_items[] = {
    out(1, 240, 13),
    out(0, 214, 13),
    meter(1, 231, 10),
    meter(0, 205, 10),
    row(0, 4, 78, 12, 18, in2_faces_0),
    label(9, 92, 2, "In"),
    label(9, 5, 16, "Pad"),
    label(9, 121, 2, "Bus"),
    label(9, 217, 3, "L"),
    label(9, 243, 3, "R"),
    on(1, 190, 14, 13),
    cycle(2, 23, 14, 30, in2_faces_1),
};

// 4-In: 4 Inputs
constexpr Face in4_faces_0[] = {text("In"), text("Bus")};
// Same texts and order as the pad of the two-channel input, so 0dB is value 1 here too.
constexpr Face in4_faces_1[] = {text("+6dB"), text("0dB"), text("-6dB"), text("-12dB")};
constexpr Display in4_displays[] = {
    none, // 0
    none, // 1
    none, // 2
};
// Channels are numbered from 0 while the labels count from 1, so out(3) carries the label 4.
// Outputs are 26 units apart and each meter keeps the 9 unit offset, so a pair has to move
// together.
constexpr Item in4_items[] = {
    out(3, 240, 13),
    out(2, 214, 13),
    meter(3, 231, 10),
    meter(2, 205, 10),
    out(1, 188, 13),
    meter(1, 179, 10),
    out(0, 162, 13),
    meter(0, 153, 10),
    row(0, 2, 78, 8, 20, in4_faces_0),
    label(9, 243, 3, "4"),
    label(9, 217, 3, "3"),
    label(9, 192, 3, "2"),
    label(9, 166, 3, "1"),
    on(1, 138, 14, 13),
    label(9, 5, 16, "Pad"),
    cycle(2, 23, 14, 30, in4_faces_1),
};

// 2-Out: 2 Outputs
constexpr Face out2_faces_0[] = {text("1/2"), text("3/4"), text("1/2"),
                                 text("3/4"), text("1/2"), text("3/4")};
// The output pad only goes up from 0dB in 6 dB steps, so value 2 reads +12dB.
constexpr Face out2_faces_1[] = {text("0dB"), text("+6dB"), text("+12dB"), text("+18dB")};
constexpr Display out2_displays[] = {
    none, // 0
    none, // 1
    none, // 2
};
// Six buttons in three pairs serve Out, Fx and Bus, so value 3 is Fx 3/4. At 18 units each they
// take 108, from x 78 to 186, which stops just short of the on button at x 190. A seventh would
// run into it.
constexpr Item out2_items[] = {
    row(0, 6, 78, 12, 18, out2_faces_0),
    in(1, 240, 13),
    in(0, 214, 13),
    label(9, 217, 3, "L"),
    label(9, 243, 3, "R"),
    label(9, 124, 2, "Fx"),
    label(9, 155, 2, "Bus"),
    label(9, 88, 2, "Out"),
    on(1, 190, 14, 13),
    meter(0, 205, 10),
    label(9, 5, 16, "Pad"),
    meter(1, 231, 10),
    cycle(2, 23, 14, 30, out2_faces_1),
};

// 4-Out: 4 Outputs
constexpr Face out4_faces_0[] = {text("Out"), text("Fx"), text("Bus")};
// Kept in the same order as out2_faces_1; the position in the list is the value.
constexpr Face out4_faces_1[] = {text("0dB"), text("+6dB"), text("+12dB"), text("+18dB")};
constexpr Display out4_displays[] = {
    none, // 0
    none, // 1
    none, // 2
};
// The three buttons, 20 units each, fill x 78 to 138 and end right where the on button starts, so
// the row has no room to grow. The jacks and meters use the same positions as the four-channel
// input, with in in place of out.
constexpr Item out4_items[] = {
    in(1, 188, 13),
    in(0, 162, 13),
    in(3, 240, 13),
    in(2, 214, 13),
    label(9, 166, 3, "1"),
    label(9, 192, 3, "2"),
    label(9, 218, 3, "3"),
    label(9, 243, 3, "4"),
    row(0, 3, 78, 8, 20, out4_faces_0),
    on(1, 138, 14, 13),
    cycle(2, 23, 14, 30, out4_faces_1),
    label(9, 5, 16, "Pad"),
    meter(0, 153, 10),
    meter(1, 179, 10),
    meter(2, 205, 10),
    meter(3, 231, 10),
};

// Fx-In: Fx Input
constexpr Face fx_in_faces_0[] = {text("1/2"), text("3/4")};
// This panel is an input, so its pad runs from +6dB down to -12dB like the other two input panels.
constexpr Face fx_in_faces_1[] = {text("+6dB"), text("0dB"), text("-6dB"), text("-12dB")};
constexpr Display fx_in_displays[] = {
    none, // 0
    none, // 1
    none, // 2
};
// The layout is that of the two-channel input with the button row cut to the single pair under Fx.
// The count of 2 must match fx_in_faces_0.
constexpr Item fx_in_items[] = {
    out(1, 240, 13),       meter(1, 231, 10),
    label(9, 243, 3, "R"), out(0, 214, 13),
    meter(0, 205, 10),     row(0, 2, 78, 12, 18, fx_in_faces_0),
    label(9, 91, 2, "Fx"), cycle(2, 23, 14, 30, fx_in_faces_1),
    label(9, 217, 3, "L"), label(9, 5, 16, "Pad"),
    on(1, 190, 14, 13),
};

// Device: Device
constexpr Item device_items[] = {
    out(4, 172, 30),
    label(9, 167, 19, "Stick"),
    label(9, 83, 9, "Control"),
    out(3, 132, 30),
    label(9, 126, 19, "Pedal"),
    label(9, 122, 9, "Sustain"),
    out(0, 12, 30),
    label(9, 4, 19, "Wheel"),
    label(9, 167, 9, "Pitch"),
    out(1, 52, 30),
    label(9, 37, 19, "AftTouch"),
    out(5, 210, 30),
    out(2, 92, 30),
    label(9, 87, 19, "Pedal"),
    out(6, 240, 30),
    label(9, 218, 9, "Global"),
    label(9, 205, 32, "1"),
    label(9, 234, 32, "2"),
    label(9, 215, 19, "Wheels"),
};

// Status: Status
constexpr Item status_items[] = {
    out(1, 166, 13), label(9, 148, 3, "Var. Active"), label(9, 83, 3, "Patch Active"),
    out(0, 107, 13), label(9, 212, 3, "Voice No."),   out(2, 225, 13),
};

// PCSend: MIDI Program Change Send
constexpr Display pc_send_displays[] = {
    show(2),  // 0
    show(76), // 1
};
// Jacks and controls are numbered separately: knob(0) sets the program and stacked(1) the channel,
// while in(0) is Send and in(1) sits next to the program window.
constexpr Item pc_send_items[] = {
    in(0, 10, 15),
    value(1, 208, 12, 29, 76),
    value(0, 154, 12, 23, 2),
    label(9, 212, 2, "Chan"),
    knob(0, medium, 180, 5),
    stacked(1, 240, 5),
    label(9, 139, 2, "Program"),
    out(0, 65, 15),
    in(1, 140, 15),
    label(9, 23, 17, "Send"),
};

// Automate: MIDI Control Automate
constexpr Face automate_faces_0[] = {text("Off"), text("On")};
// Entries 0 and 1, the controller number and its value, share format 2. The channel uses format
// 76, as on the other sending panels, and the Echo cycle needs only a placeholder.
constexpr Display automate_displays[] = {
    show(2),  // 0
    show(2),  // 1
    show(76), // 2
    none,     // 3
};
// The Ctrl window and its stacked control are 13 units further right than in ctrl_send_items, at
// 108 and 134 instead of 95 and 121. That clears the Echo cycle, which covers x 81 to 101.
constexpr Item automate_items[] = {
    value(2, 208, 12, 29, 76),
    in(0, 10, 15),
    value(0, 108, 12, 23, 2),
    value(1, 154, 12, 23, 2),
    knob(1, medium, 180, 5),
    label(9, 212, 2, "Chan"),
    stacked(2, 240, 5),
    label(9, 111, 2, "Ctrl"),
    stacked(0, 134, 5),
    label(9, 154, 2, "Value"),
    out(0, 65, 15),
    label(9, 24, 17, "Send"),
    cycle(3, 81, 14, 20, automate_faces_0),
    label(9, 81, 3, "Echo"),
};

// CtrlRcv: MIDI Control Receive
constexpr Display ctrl_rcv_displays[] = {
    show(2),  // 0
    show(77), // 1
};
// The channel window uses format 77, the one for receiving panels, where sending panels use 76.
// Swapping them here would also need the matching change in ctrl_rcv_displays.
constexpr Item ctrl_rcv_items[] = {
    value(1, 139, 12, 29, 77), value(0, 95, 12, 20, 2),  out(1, 240, 13),
    label(9, 239, 3, "Val"),   label(9, 143, 2, "Chan"), stacked(1, 171, 5),
    label(9, 97, 2, "Ctrl"),   stacked(0, 118, 5),       out(0, 210, 13),
    label(9, 207, 3, "Rcv"),
};

// Keyboard: Keyboard
constexpr Item keyboard_items[] = {
    out(0, 28, 14),
    out(1, 118, 14),
    out(2, 156, 14),
    out(3, 240, 14),
    label(9, 4, 16, "Pitch"),
    label(9, 96, 16, "Gate"),
    label(9, 141, 16, "Lin"),
    out(4, 74, 14),
    label(9, 206, 16, "Release"),
    label(9, 52, 16, "Note"),
    out(5, 191, 14),
    label(9, 173, 16, "Exp"),
    label(9, 152, 4, "Velocity"),
    hline(188, 7, 62),
    hline(140, 7, 10),
};

// MonoKey: Monophonic Keyboard
constexpr Face mono_key_faces_0[] = {text("Last"), text("Lo"), text("Hi")};
// The single entry belongs to the Last/Lo/Hi button row; the outputs take no entry.
constexpr Display mono_key_displays[] = {
    none, // 0
};
// Button order sets the value: Last is 0, Lo is 1 and Hi is 2. The outputs from left to right are
// 0 Pitch, 1 Gate and 2 Vel.
constexpr Item mono_key_items[] = {
    label(9, 206, 3, "Gate"),
    out(1, 210, 13),
    out(0, 180, 13),
    out(2, 240, 13),
    label(9, 175, 3, "Pitch"),
    label(9, 239, 3, "Vel"),
    row(0, 3, 88, 8, 25, mono_key_faces_0),
};

// NoteRcv: MIDI Note Receive
constexpr Display note_rcv_displays[] = {
    show(33), // 0
    show(77), // 1
};
// Format 33 marks a note and 77 a receiving channel, each matching its row in note_rcv_displays.
// The outputs are 0 Gate, 1 Vel and 2 RelVel.
constexpr Item note_rcv_items[] = {
    value(0, 79, 12, 26, 33), knob(0, medium, 108, 5),   label(9, 82, 2, "Note"),
    out(1, 210, 13),          label(9, 209, 3, "Vel"),   out(0, 188, 13),
    label(9, 185, 3, "Gate"), value(1, 139, 12, 29, 77), label(9, 143, 2, "Chan"),
    stacked(1, 171, 5),       out(2, 232, 13),           label(9, 225, 3, "RelVel"),
};

// CtrlSend: MIDI Control Send
constexpr Display ctrl_send_displays[] = {
    show(2),  // 0
    show(2),  // 1
    show(76), // 2
};
// Unlike Automate, this panel has a second input, in(1), beside the Value window, and no Echo
// cycle. The value is on a knob, while the controller number and channel use stacked controls.
constexpr Item ctrl_send_items[] = {
    value(2, 208, 12, 29, 76),
    in(0, 10, 15),
    value(0, 95, 12, 23, 2),
    value(1, 154, 12, 23, 2),
    knob(1, medium, 180, 5),
    label(9, 212, 2, "Chan"),
    stacked(2, 240, 5),
    label(9, 97, 2, "Ctrl"),
    stacked(0, 121, 5),
    label(9, 154, 2, "Value"),
    out(0, 65, 15),
    label(9, 24, 17, "Send"),
    in(1, 140, 15),
};

// NoteSend: MIDI Note Send
constexpr Display note_send_displays[] = {
    show(2),  // 0
    show(33), // 1
    show(76), // 2
};
// The velocity is entry 0 and the note entry 1, each with its own knob. Their jacks are numbered
// one higher, in(1) by Vel and in(2) by Note, because in(0) is the gate.
constexpr Item note_send_items[] = {
    value(0, 79, 12, 23, 2),
    value(2, 208, 12, 29, 76),
    value(1, 151, 12, 26, 33),
    knob(1, medium, 180, 5),
    label(9, 212, 2, "Chan"),
    stacked(2, 240, 5),
    knob(0, medium, 105, 5),
    label(9, 84, 2, "Vel"),
    label(9, 154, 2, "Note"),
    in(2, 137, 15),
    in(1, 65, 15),
    in(0, 10, 15),
    label(9, 24, 17, "Gate"),
};

// NoteZone: MIDI Note Zone
constexpr Face note_zone_faces_0[] = {text("Notes Only"), text("Note+Ctrls")};
// The two channels differ in format: entry 0 is the receiving one with 77, entry 4 the sending one
// with 76. Min and Max share note format 33.
constexpr Display note_zone_displays[] = {
    show(77), // 0
    show(33), // 1
    show(33), // 2
    show(5),  // 3
    show(76), // 4
    none,     // 5
};
// All five numeric settings use stacked controls, each just right of its window. Two labels read
// Chan: the one at x 27 belongs to entry 0 in the Rcv group, the one at x 214 to entry 4 in the
// Send group.
constexpr Item note_zone_items[] = {
    value(0, 23, 27, 29, 77),
    label(9, 27, 18, "Chan"),
    value(1, 67, 27, 25, 33),
    stacked(0, 53, 20),
    label(9, 72, 18, "Min"),
    stacked(1, 93, 20),
    value(2, 107, 27, 25, 33),
    label(9, 110, 18, "Max"),
    stacked(2, 133, 20),
    label(9, 133, 6, "Let thru:"),
    label(9, 4, 23, "Rcv"),
    value(3, 170, 27, 25, 5),
    label(9, 214, 18, "Chan"),
    stacked(3, 196, 20),
    label(9, 147, 23, "Send"),
    value(4, 210, 27, 29, 76),
    label(9, 169, 18, "Trans"),
    stacked(4, 240, 20),
    cycle(5, 170, 4, 60, note_zone_faces_0),
};

// DEVICE, STATUS and KEYBOARD pass {} for displays because their items are just outputs, labels
// and lines, with nothing that indexes a row. Adding a knob to one of them calls for a displays
// array first. The name table can be reused from the effects panels because both sit in unnamed
// namespaces.
constexpr Panel table[] = {
    {"IN2", 170, 2, in2_displays, in2_items},
    {"IN4", 171, 2, in4_displays, in4_items},
    {"OUT2", 4, 2, out2_displays, out2_items},
    {"OUT4", 3, 2, out4_displays, out4_items},
    {"FX_IN", 127, 2, fx_in_displays, fx_in_items},
    {"DEVICE", 30, 3, {}, device_items},
    {"STATUS", 197, 2, {}, status_items},
    {"PC_SEND", 142, 2, pc_send_displays, pc_send_items},
    {"AUTOMATE", 57, 2, automate_displays, automate_items},
    {"CTRL_RCV", 147, 2, ctrl_rcv_displays, ctrl_rcv_items},
    {"KEYBOARD", 1, 2, {}, keyboard_items},
    {"MONO_KEY", 199, 2, mono_key_displays, mono_key_items},
    {"NOTE_RCV", 148, 2, note_rcv_displays, note_rcv_items},
    {"CTRL_SEND", 141, 2, ctrl_send_displays, ctrl_send_items},
    {"NOTE_SEND", 143, 2, note_send_displays, note_send_items},
    {"NOTE_ZONE", 149, 3, note_zone_displays, note_zone_items},
};

} // namespace

// This lies outside the unnamed namespace so that other sources can call it, while the arrays stay
// private and are reached only through the returned view.
std::span<const Panel> io() {
    return table;
}

} // namespace kelplugin::editor::panels::records
