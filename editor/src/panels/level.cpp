// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// ConstSwM: Constant Switch Momentary
constexpr Face const_sw_m_faces_0[] = {text("BiP"), text("Uni")};
// The position in this array is the parameter number that the items below pass as their first
// argument, so entries cannot be reordered or dropped on their own. The knob's slot holds show,
// while the button and the cycle hold none. The second argument of show is itself a parameter
// number: 2 is the BiP/Uni cycle that goes with the value in slot 0.
constexpr Display const_sw_m_displays[] = {
    show(8, 2), // 0
    none,       // 1
    none,       // 2
};
// Controls are numbered by display slot, but connectors have their own count, so out 0 and knob 0
// are unrelated. The last number of value repeats the first number of show for the same slot, here
// 8 in both, so the two must change together.
constexpr Item const_sw_m_items[] = {
    out(0, 240, 10),
    value(0, 187, 8, 28, 8),
    push(1, 111, 8, 43, "Switch"),
    cycle(2, 54, 14, 23, const_sw_m_faces_0),
    knob(0, medium, 163, 5),
    hline(200, 15, 21),
};

// ConstSwT: Constant Switch Toggling
constexpr Face const_sw_t_faces_0[] = {text("BiP"), text("Uni")};
constexpr Display const_sw_t_displays[] = {
    show(8, 2), // 0
    none,       // 1
    none,       // 2
};
// Only the toggle in place of the push button and a wire starting at 199 instead of 200 set this
// layout apart from the momentary one. The arrays are separate, so a change to one panel does not
// reach the other.
constexpr Item const_sw_t_items[] = {
    out(0, 240, 10),
    value(0, 187, 8, 28, 8),
    toggle(1, 111, 8, 43, "Switch"),
    cycle(2, 54, 14, 23, const_sw_t_faces_0),
    knob(0, medium, 163, 5),
    hline(199, 15, 21),
};

// EnvFollow: Envelope Follower
constexpr Display env_follow_displays[] = {
    show(62), // 0
    show(63), // 1
};
// Each readout ends 3 units before its knob: 80 + 32 = 112 with the knob at 115, and 148 + 32 =
// 180 with the knob at 183. The Release readout and knob are the Attack pair moved right by 68.
constexpr Item env_follow_items[] = {
    in(0, 210, 11),
    out(0, 240, 11),
    value(0, 80, 12, 32, 62),
    knob(0, medium, 115, 5),
    value(1, 148, 12, 32, 63),
    knob(1, medium, 183, 5),
    label(9, 81, 2, "Attack"),
    label(9, 148, 2, "Release"),
};

// LevScaler: Level Scaler
constexpr Face lev_scaler_faces_0[] = {text("Off"), text("On")};
// Slots 0, 1 and 2 belong to the L, BP and R readouts. L and R use the same number, 7, and slot 3
// is the KBT cycle.
constexpr Display lev_scaler_displays[] = {
    show(7),  // 0
    show(33), // 1
    show(7),  // 2
    none,     // 3
};
// The top row is packed with gaps of 2: 79 + 35 = 114, then 116 + 25 = 141, then 143 + 35 = 178,
// and the box starts at 180. Widening one readout therefore means moving what stands to its right.
constexpr Item lev_scaler_items[] = {
    value(0, 79, 4, 35, 7),
    value(1, 116, 4, 25, 33),
    knob(2, medium, 154, 20),
    knob(0, medium, 90, 20),
    stacked(1, 130, 20),
    value(2, 143, 4, 35, 7),
    box(180, 4, 56, 24),
    out(0, 210, 30),
    in(1, 240, 4),
    out(1, 240, 30),
    label(9, 117, 20, "BP"),
    label(9, 83, 20, "L"),
    in(0, 4, 30),
    label(9, 147, 20, "R"),
    label(9, 4, 20, "Note"),
    label(9, 33, 20, "KBT"),
    cycle(3, 30, 29, 20, lev_scaler_faces_0),
    label(9, 185, 32, "Level"),
};

// NoiseGate: Noise Gate
constexpr Display noise_gate_displays[] = {
    show(29), // 0
    show(59), // 1
    show(64), // 2
    none,     // 3
};
// Slot order is not screen order. From left to right the panel shows Attack (slot 1), Release
// (slot 2) and Threshold (slot 0), so a readout, its knob and its label must be matched by slot
// and position, not by their order here.
constexpr Item noise_gate_items[] = {
    in(0, 240, 4),
    out(0, 240, 30),
    vline(245, 8, 30),
    knob(2, medium, 113, 20),
    label(9, 76, 17, "Release"),
    label(9, 142, 17, "Threshold"),
    value(0, 142, 27, 42, 29),
    on(3, 239, 17, 13),
    out(1, 223, 30),
    lamp(0, 213, 32),
    value(1, 10, 27, 35, 59),
    value(2, 75, 27, 35, 64),
    knob(0, medium, 187, 20),
    knob(1, medium, 48, 20),
    label(9, 12, 17, "Attack"),
};

// T&H: Track & Hold
constexpr Item th_items[] = {
    in(0, 192, 13),     out(0, 240, 13),           hline(167, 6, 47),
    in(1, 162, 13),     vline(167, 6, 10),         label(9, 84, 7, "High = Track"),
    hline(235, 18, 15), label(9, 144, 15, "Ctrl"), label(9, 85, 16, "Low = Hold"),
};

// S&H: Sample & Hold
constexpr Item s_h_items[] = {
    out(0, 240, 13),           in(0, 192, 13),     hline(167, 6, 47),
    vline(167, 6, 10),         in(1, 162, 13),     label(9, 78, 3, "Sample and Hold"),
    label(9, 144, 15, "Ctrl"), hline(235, 18, 15),
};

// Glide: Glide
constexpr Face glide_faces_0[] = {text("Off"), text("On")};
constexpr Face glide_faces_1[] = {text("Log"), text("Lin")};
// Slot 0 is the time and names slot 2, the Log/Lin shape, as its companion; slot 1 is the on/off
// cycle.
constexpr Display glide_displays[] = {
    show(75, 2), // 0
    none,        // 1
    none,        // 2
};
// Input 0 is the signal, level with the output at y 11, and input 1 at the left edge is the one
// labelled "Glide on".
constexpr Item glide_items[] = {
    label(9, 80, 4, "Glide"),
    cycle(1, 80, 14, 20, glide_faces_0),
    label(9, 17, 17, "Glide on"),
    in(1, 4, 15),
    knob(0, medium, 155, 5),
    value(0, 104, 12, 48, 75),
    in(0, 210, 11),
    out(0, 240, 11),
    label(9, 116, 2, "Time"),
    cycle(2, 181, 14, 25, glide_faces_1),
    label(9, 181, 4, "Shape"),
};

// LevAdd: Level Add
constexpr Face lev_add_faces_0[] = {text("BiP"), text("Uni")};
// With no switch on this panel the BiP/Uni cycle moves up to slot 1, so show names 1 here and not
// 2 as in the constant switches.
constexpr Display lev_add_displays[] = {
    show(8, 1), // 0
    none,       // 1
};
// Two vlines and an hline form one bent wire: up from the readout at x 180, along y 5 from 181 to
// 181 + 50 = 231, and down at x 230. Moving the readout means moving all three.
constexpr Item lev_add_items[] = {
    knob(0, medium, 142, 5), in(0, 210, 13),           out(0, 240, 13),
    hline(235, 18, 10),      value(0, 167, 10, 28, 8), vline(180, 5, 10),
    hline(181, 5, 50),       vline(230, 6, 4),         cycle(1, 54, 14, 23, lev_add_faces_0),
};

// LevAmp: Level Amplifier
constexpr Face lev_amp_faces_0[] = {text("Lin"), text("dB")};
constexpr Display lev_amp_displays[] = {
    show(28, 1), // 0
    none,        // 1
};
constexpr Item lev_amp_items[] = {
    knob(0, medium, 140, 5),
    in(0, 210, 13),
    out(0, 240, 13),
    hline(180, 5, 52),
    value(0, 164, 10, 32, 28),
    vline(180, 5, 10),
    cycle(1, 54, 14, 23, lev_amp_faces_0),
};

// LevMod: Level Modulator
constexpr Display lev_mod_displays[] = {
    show(0),  // 0
    show(16), // 1
};
// The third argument of hline is a length, not an end point: 95 with 22 runs from 95 to 117. That
// wire joins input 2 to the small depth knob, so the three items move as a group.
constexpr Item lev_mod_items[] = {
    in(0, 210, 28),
    out(0, 240, 28),
    in(1, 210, 7),
    vline(237, 13, 9),
    in(2, 91, 29),
    knob(0, small, 105, 22),
    hline(95, 32, 22, true),
    knob(1, reset, 144, 17),
    label(9, 136, 33, "0"),
    label(9, 166, 33, "Bal."),
    label(9, 146, 7, "AM"),
    label(9, 191, 9, "Mod"),
    label(9, 87, 11, "Mod depth"),
    hline(231, 21, 7),
};

// MinMax: Min/Max Compare
constexpr Item min_max_items[] = {
    in(0, 120, 11),           in(1, 150, 11),           out(0, 210, 11),
    out(1, 240, 11),          label(9, 110, 13, "A"),   label(9, 142, 13, "B"),
    label(9, 222, 13, "Max"), label(9, 193, 13, "Min"),
};

// ModAmt: Modulation Amount
constexpr Face mod_amt_faces_0[] = {text("m"), text("1-m")};
constexpr Face mod_amt_faces_1[] = {text("Exp"), text("Lin")};
// Slot 0 names slot 2, the Exp/Lin cycle, and not slot 3, which holds m/1-m.
constexpr Display mod_amt_displays[] = {
    show(27, 2), // 0
    none,        // 1
    none,        // 2
    none,        // 3
};
// Face arrays are not numbered by slot: faces_0 goes to parameter 3 and faces_1 to parameter 2.
// Swapping them would put the wrong words on both cycles.
constexpr Item mod_amt_items[] = {
    out(0, 240, 13),
    in(0, 210, 13),
    toggle(1, 123, 8, 43, "On"),
    knob(0, medium, 99, 5),
    in(1, 190, 13),
    label(9, 79, 7, "Mod"),
    cycle(3, 38, 14, 30, mod_amt_faces_0),
    hline(195, 7, 36),
    vline(195, 7, 13),
    label(9, 74, 16, "depth"),
    label(9, 170, 14, "Mod"),
    cycle(2, 4, 14, 30, mod_amt_faces_1),
};

// Constant: Constant Value
constexpr Face constant_faces_0[] = {text("BiP"), text("Uni")};
constexpr Display constant_displays[] = {
    show(8, 1), // 0
    none,       // 1
};
constexpr Item constant_items[] = {
    hline(206, 15, 40),
    out(0, 240, 10),
    knob(0, medium, 163, 5),
    value(0, 187, 8, 28, 8),
    cycle(1, 54, 14, 23, constant_faces_0),
};

// LevConv: Level Converter
constexpr Face lev_conv_faces_0[] = {text("BiPol"), text("Pos"), text("Neg")};
constexpr Display lev_conv_displays[] = {
    none, // 0
    none, // 1
};
// The 3 after the slot number matches the three faces passed to row, so adding or removing a face
// means changing both.
constexpr Item lev_conv_items[] = {
    row(1, 3, 96, 12, 25, lev_conv_faces_0), shape(0, 223, 10), hline(215, 16, 32),
    label(9, 105, 2, "In signal type"),      in(0, 210, 11),    out(0, 240, 11),
};

// LevMult: Level Multiplier
constexpr Item lev_mult_items[] = {
    out(0, 240, 13), in(0, 210, 13), hline(185, 6, 47), vline(185, 6, 9), in(1, 180, 13),
};

// Each row holds a name, a number, a height, the display slots and the items. The numbers do not
// repeat within this table. A C++ array cannot have zero elements, so panels without parameters,
// such as TH, pass {} instead of a display array. The height follows the lowest item: 2 where y
// stays near the top, 3 where items reach about 30.
constexpr Panel table[] = {
    {"CONST_SW_M", 188, 2, const_sw_m_displays, const_sw_m_items},
    {"CONST_SW_T", 50, 2, const_sw_t_displays, const_sw_t_items},
    {"ENV_FOLLOW", 71, 2, env_follow_displays, env_follow_items},
    {"LEV_SCALER", 115, 3, lev_scaler_displays, lev_scaler_items},
    {"NOISE_GATE", 189, 3, noise_gate_displays, noise_gate_items},
    {"TH", 139, 2, {}, th_items},
    {"S_H", 53, 2, {}, s_h_items},
    {"GLIDE", 158, 2, glide_displays, glide_items},
    {"LEV_ADD", 112, 2, lev_add_displays, lev_add_items},
    {"LEV_AMP", 81, 2, lev_amp_displays, lev_amp_items},
    {"LEV_MOD", 117, 3, lev_mod_displays, lev_mod_items},
    {"MIN_MAX", 128, 2, {}, min_max_items},
    {"MOD_AMT", 195, 2, mod_amt_displays, mod_amt_items},
    {"CONSTANT", 43, 2, constant_displays, constant_items},
    {"LEV_CONV", 157, 2, lev_conv_displays, lev_conv_items},
    {"LEV_MULT", 44, 2, {}, lev_mult_items},
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole run and the caller
// has nothing to free.
std::span<const Panel> level() {
    return table;
}

} // namespace kelplugin::editor::panels::records
