// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// SwOnOffM: Switch On/Off Momentary
constexpr Display sw_on_off_m_displays[] = {
    none, // 0
};
// The value item passes 79 itself, while the display entry of parameter 0 is none. This differs
// from the panels whose entry holds show(3), where both places carry the same number. Output 1 is
// the control output at the left edge, next to that value.
constexpr Item sw_on_off_m_items[] = {
    out(0, 240, 13),
    in(0, 210, 13),
    out(1, 4, 15),
    push(0, 152, 10, 43, "On"),
    label(9, 38, 16, "Ctrl"),
    value(0, 18, 13, 17, 79),
    vline(173, 5, 5),
    hline(173, 5, 56),
};

// SwOnOffT: Switch On/Off Toggling
constexpr Display sw_on_off_t_displays[] = {
    none, // 0
};
// These are the items of SwOnOffM in another order, with a toggle in place of the push at the same
// position and size. A layout change to one usually belongs in the other too.
constexpr Item sw_on_off_t_items[] = {
    in(0, 210, 13),    out(0, 240, 13),          toggle(0, 152, 10, 43, "On"),
    out(1, 4, 15),     value(0, 18, 13, 17, 79), label(9, 38, 16, "Ctrl"),
    hline(173, 5, 56), vline(173, 5, 5),
};

// Sw1-2: Switch 1-2
constexpr Face sw12_faces_0[] = {text("Out 1"), text("Out 2")};
constexpr Display sw12_displays[] = {
    none, // 0
};
// The port indexes and the printed digits run in opposite directions: output 1 at x 210 stands by
// the label "1", and output 0 at x 240 by the label "2". The line along y 6 goes from input 0 at x
// 180 to x 231, towards output 0.
constexpr Item sw12_items[] = {
    out(1, 210, 13),
    out(0, 240, 13),
    value(0, 18, 13, 17, 79),
    out(2, 4, 15),
    in(0, 180, 13),
    label(9, 38, 16, "Ctrl"),
    grid(0, 2, 1, 83, 8, 30, sw12_faces_0),
    vline(185, 6, 7),
    hline(185, 6, 46),
    label(9, 206, 15, "1"),
    label(9, 243, 5, "2"),
};

// Sw1-4: Switch 1-4
constexpr Face sw14_faces_0[] = {text("Out 1"), text("Out 2"), text("Out 3"), text("Out 4")};
constexpr Display sw14_displays[] = {
    show(3), // 0
};
// The four signal outputs are 43 apart, at x 88, 131, 174 and 217, and their printed digits are
// one higher than their indexes. The control output takes the next free index, 4.
constexpr Item sw14_items[] = {
    out(4, 4, 30),
    out(3, 217, 30),
    value(0, 19, 27, 17, 3),
    label(9, 4, 19, "Control"),
    grid(0, 4, 1, 82, 10, 30, sw14_faces_0),
    label(9, 53, 21, "In"),
    in(0, 50, 30),
    out(0, 88, 30),
    label(9, 84, 32, "1"),
    label(9, 125, 32, "2"),
    out(1, 131, 30),
    out(2, 174, 30),
    label(9, 168, 32, "3"),
    label(9, 210, 32, "4"),
};

// Sw1-8: Switch 1-8
constexpr Face sw18_faces_0[] = {text("Out 1"), text("Out 2"), text("Out 3"), text("Out 4"),
                                 text("Out 5"), text("Out 6"), text("Out 7"), text("Out 8")};
constexpr Display sw18_displays[] = {
    show(3), // 0
};
// The grid has 4 columns and 2 rows, so it needs the eight faces above. The labels "1" and "5" at
// its left edge show that it fills row by row, with "Out 5" starting the second row. The outputs
// follow the same split: 0 to 3 at y 33, and 4 to 7 at y 45, shifted right by 23 so that their
// labels fit between them. The control output is 8, the last index.
constexpr Item sw18_items[] = {
    grid(0, 4, 2, 82, 4, 30, sw18_faces_0),
    label(9, 53, 36, "In"),
    label(9, 78, 7, "1"),
    label(9, 77, 20, "5"),
    out(8, 4, 45),
    value(0, 19, 42, 17, 3),
    label(9, 4, 34, "Control"),
    in(0, 50, 45),
    label(9, 83, 35, "1"),
    label(9, 125, 35, "2"),
    out(0, 88, 33),
    label(9, 210, 35, "4"),
    out(4, 111, 45),
    out(5, 154, 45),
    out(6, 197, 45),
    out(7, 240, 45),
    label(9, 168, 35, "3"),
    out(1, 131, 33),
    out(2, 174, 33),
    out(3, 217, 33),
    label(9, 105, 48, "5"),
    label(9, 148, 48, "6"),
    label(9, 234, 48, "8"),
    label(9, 191, 48, "7"),
};

// Sw2-1: Switch 2-1
constexpr Face sw21_faces_0[] = {text("In 1"), text("In 2")};
constexpr Display sw21_displays[] = {
    none, // 0
};
// The digits follow the port order here, unlike in Sw1-2: input 0 is "1" and input 1 is "2". The
// line leaves x 199, runs 48 along y 6 and comes down at x 246 to output 0.
constexpr Item sw21_items[] = {
    out(0, 240, 13),
    in(1, 210, 13),
    out(1, 4, 15),
    in(0, 180, 13),
    label(9, 38, 16, "Ctrl"),
    value(0, 18, 13, 17, 79),
    label(9, 176, 15, "1"),
    hline(199, 6, 48),
    label(9, 223, 15, "2"),
    vline(246, 6, 7),
    grid(0, 2, 1, 83, 8, 30, sw21_faces_0),
};

// Sw4-1: Switch 4-1
constexpr Face sw41_faces_0[] = {text("In 1"), text("In 2"), text("In 3"), text("In 4")};
constexpr Display sw41_displays[] = {
    show(3), // 0
};
// With a single signal output, the control output is index 1, not 4 as in Sw1-4.
constexpr Item sw41_items[] = {
    grid(0, 4, 1, 67, 27, 30, sw41_faces_0),
    value(0, 19, 27, 17, 3),
    out(1, 4, 30),
    in(0, 82, 11),
    label(9, 4, 19, "Control"),
    label(9, 120, 13, "2"),
    label(9, 78, 13, "1"),
    label(9, 205, 13, "4"),
    in(1, 126, 11),
    in(2, 169, 11),
    in(3, 212, 11),
    out(0, 240, 30),
    label(9, 163, 13, "3"),
};

// Sw8-1: Switch 8-1
constexpr Face sw81_faces_0[] = {text("In 1"), text("In 2"), text("In 3"), text("In 4"),
                                 text("In 5"), text("In 6"), text("In 7"), text("In 8")};
constexpr Display sw81_displays[] = {
    show(3), // 0
};
// Inputs 0 to 3 are 42 apart at y 4, and inputs 4 to 7 sit 17 further right at y 15. Input 5 is
// thus at x 124 + 17 = 141. The digits "1" and "5" occur twice each, once beside the grid and once
// beside the ports, so tell them apart by position.
constexpr Item sw81_items[] = {
    grid(0, 4, 2, 67, 29, 30, sw81_faces_0),
    label(9, 62, 33, "1"),
    label(9, 61, 46, "5"),
    value(0, 19, 42, 17, 3),
    out(1, 4, 45),
    in(0, 82, 4),
    label(9, 4, 34, "Control"),
    label(9, 118, 6, "2"),
    label(9, 78, 6, "1"),
    label(9, 201, 6, "4"),
    in(1, 124, 4),
    in(2, 166, 4),
    in(3, 208, 4),
    out(0, 240, 45),
    label(9, 160, 6, "3"),
    in(4, 99, 15),
    in(5, 141, 15),
    in(6, 183, 15),
    label(9, 94, 18, "5"),
    in(7, 225, 15),
    label(9, 219, 18, "8"),
    label(9, 136, 18, "6"),
    label(9, 178, 18, "7"),
};

// Mux1-8: Multiplexer 1-8
constexpr Item mux18_items[] = {
    out(0, 100, 13),
    out(1, 120, 13),
    label(9, 104, 3, "1"),
    label(9, 117, 3, "2"),
    out(2, 140, 13),
    label(9, 137, 3, "3"),
    label(9, 98, 3, "1"),
    label(9, 157, 3, "4"),
    label(9, 117, 3, "2"),
    label(9, 177, 3, "5"),
    out(3, 160, 13),
    label(9, 197, 3, "6"),
    label(9, 137, 3, "3"),
    label(9, 217, 3, "7"),
    out(4, 180, 13),
    label(9, 237, 3, "8"),
    label(9, 156, 3, "4"),
    out(5, 200, 13),
    label(9, 18, 18, "Ctrl"),
    label(9, 177, 3, "5"),
    out(6, 220, 13),
    label(9, 197, 3, "6"),
    out(7, 240, 13),
    label(9, 217, 3, "7"),
    in(0, 80, 13),
    label(9, 237, 3, "8"),
    lamp(0, 102, 3),
    lamp(1, 122, 3),
    lamp(2, 142, 3),
    lamp(3, 162, 3),
    lamp(4, 182, 3),
    lamp(5, 202, 3),
    lamp(6, 222, 3),
    lamp(7, 242, 3),
    in(1, 4, 15),
    label(9, 18, 17, "Ctrl"),
};

// Mux8-1: Multiplexer 8-1
constexpr Item mux81_items[] = {
    in(1, 100, 13),        in(0, 80, 13),   label(9, 97, 3, "2"),     label(9, 78, 3, "1"),
    label(9, 117, 3, "3"), in(2, 120, 13),  label(9, 136, 3, "4"),    in(3, 140, 13),
    label(9, 157, 3, "5"), in(4, 160, 13),  label(9, 177, 3, "6"),    in(5, 180, 13),
    label(9, 197, 3, "7"), in(6, 200, 13),  label(9, 217, 3, "8"),    in(7, 220, 13),
    out(0, 240, 13),       lamp(0, 82, 3),  lamp(1, 102, 3),          lamp(2, 122, 3),
    lamp(3, 142, 3),       lamp(4, 162, 3), lamp(5, 182, 3),          lamp(6, 202, 3),
    lamp(7, 222, 3),       in(8, 4, 15),    label(9, 18, 17, "Ctrl"),
};

// Sw1-2M: Switch 1-2 Momentary
constexpr Display sw12_m_displays[] = {
    none, // 0
};
// This keeps the ports, lines and control value of Sw1-2. The grid gives way to one push button,
// and the digits at the outputs to an "On" label above output 0, the one the line runs to.
constexpr Item sw12_m_items[] = {
    out(1, 210, 13),   out(0, 240, 13),          value(0, 18, 13, 17, 79),      out(2, 4, 15),
    in(0, 180, 13),    label(9, 38, 16, "Ctrl"), push(0, 111, 8, 43, "Switch"), vline(185, 6, 7),
    hline(185, 6, 46), label(9, 241, 3, "On"),
};

// Sw2-1M: Switch 2-1 Momentary
constexpr Display sw21_m_displays[] = {
    none, // 0
};
constexpr Item sw21_m_items[] = {
    out(0, 240, 13),
    in(1, 210, 13),
    out(1, 4, 15),
    in(0, 180, 13),
    label(9, 38, 16, "Ctrl"),
    value(0, 18, 13, 17, 79),
    push(0, 111, 8, 43, "Switch"),
    hline(200, 6, 47),
    label(9, 223, 15, "On"),
    vline(246, 6, 7),
};

// Mux8-1X: Multiplexer 8-1 with variable X-Fade
constexpr Display mux81_x_displays[] = {
    show(0), // 0
};
// Input n stands at x 32 + 20n with its lamp at x 34 + 20n, so input 7 is at x 172 and lamp 7 at x
// 174. The lamps have a numbering of their own: lamp(0) is the first input's lamp, while knob(0)
// is the "X-Fade" parameter. The control signal comes in on input 8.
constexpr Item mux81_x_items[] = {
    in(0, 32, 30),
    in(1, 52, 30),
    label(9, 30, 21, "1"),
    label(9, 49, 21, "2"),
    in(2, 72, 30),
    label(9, 69, 21, "3"),
    in(3, 92, 30),
    label(9, 88, 21, "4"),
    in(4, 112, 30),
    label(9, 109, 21, "5"),
    in(5, 132, 30),
    label(9, 129, 21, "6"),
    in(6, 152, 30),
    label(9, 149, 21, "7"),
    in(7, 172, 30),
    label(9, 169, 21, "8"),
    lamp(0, 34, 21),
    out(0, 240, 30),
    lamp(2, 74, 21),
    lamp(1, 54, 21),
    lamp(4, 114, 21),
    lamp(3, 94, 21),
    lamp(6, 154, 21),
    lamp(5, 134, 21),
    in(8, 4, 30),
    lamp(7, 174, 21),
    label(9, 4, 21, "Ctrl"),
    knob(0, medium, 190, 20),
    box(217, 4, 34, 22),
    label(9, 183, 10, "X-Fade"),
};

// ValSw1-2: Value Switch 1-2
constexpr Display val_sw1_displays[] = {
    show(4), // 0
};
// The control port is an input here, index 1, not an output as in Sw1-2. Parameter 0 is the value
// to compare with by its label, "Ctrl Value", and is drawn by both the steps and the value item,
// so they must keep the same index.
constexpr Item val_sw1_items[] = {
    out(0, 240, 13),          in(0, 180, 13),     hline(185, 6, 46),
    vline(185, 6, 7),         out(1, 210, 13),    label(9, 241, 3, "On"),
    label(9, 18, 17, "Ctrl"), in(1, 4, 15),       label(9, 18, 17, "Ctrl"),
    value(0, 106, 13, 17, 4), steps(0, 82, 15),   label(9, 84, 3, "Ctrl Value"),
    lamp(0, 146, 17),         hline(121, 20, 29), label(9, 145, 7, "On"),
};

// ValSw2-1: Value Switch 2-1
constexpr Display val_sw2_displays[] = {
    show(4), // 0
};
// There are two signal inputs here, so the control input moves to index 2. The items from x 82 to
// x 150 match those of ValSw1-2.
constexpr Item val_sw2_items[] = {
    in(1, 210, 13),
    out(0, 240, 13),
    in(0, 180, 13),
    hline(200, 6, 47),
    vline(246, 6, 7),
    label(9, 223, 15, "On"),
    in(2, 4, 15),
    label(9, 18, 17, "Ctrl"),
    value(0, 106, 13, 17, 4),
    label(9, 18, 17, "Ctrl"),
    label(9, 84, 3, "Ctrl Value"),
    steps(0, 82, 15),
    hline(121, 20, 29),
    lamp(0, 146, 17),
    label(9, 145, 7, "On"),
};

// WindSw: Window Switch
constexpr Display wind_sw_displays[] = {
    show(6), // 0
    show(6), // 1
};
// The two limits are laid out alike, "From" on parameter 0 and "To" on parameter 1, with the
// second group 52 to the right: values at x 77 and 129, knobs at x 105 and 157. The line starts
// above output 1 at x 186 and runs along y 6 to x 229, towards output 0.
constexpr Item wind_sw_items[] = {
    in(1, 4, 15),
    label(9, 18, 17, "Ctrl"),
    knob(0, medium, 105, 5),
    value(0, 77, 12, 25, 6),
    label(9, 79, 2, "From"),
    knob(1, medium, 157, 5),
    value(1, 129, 12, 25, 6),
    label(9, 136, 2, "To"),
    in(0, 210, 13),
    out(0, 240, 13),
    hline(186, 6, 43),
    out(1, 181, 13),
    vline(186, 6, 10),
    lamp(0, 198, 15),
};

// The two MUX rows without a display array pass {}, because their items are just ports, labels and
// lamps and name no parameter. An empty array could not stand in, since C++ has no arrays of
// length zero. MUX81_X does have a knob and so needs its own display array.
constexpr Panel table[] = {
    {"SW_ON_OFF_M", 36, 2, sw_on_off_m_displays, sw_on_off_m_items},
    {"SW_ON_OFF_T", 76, 2, sw_on_off_t_displays, sw_on_off_t_items},
    {"SW12", 90, 2, sw12_displays, sw12_items},
    {"SW14", 88, 3, sw14_displays, sw14_items},
    {"SW18", 78, 4, sw18_displays, sw18_items},
    {"SW21", 100, 2, sw21_displays, sw21_items},
    {"SW41", 79, 3, sw41_displays, sw41_items},
    {"SW81", 15, 4, sw81_displays, sw81_items},
    {"MUX18", 21, 2, {}, mux18_items},
    {"MUX81", 124, 2, {}, mux81_items},
    {"SW12_M", 186, 2, sw12_m_displays, sw12_m_items},
    {"SW21_M", 187, 2, sw21_m_displays, sw21_m_items},
    {"MUX81_X", 60, 3, mux81_x_displays, mux81_x_items},
    {"VAL_SW1", 17, 2, val_sw1_displays, val_sw1_items},
    {"VAL_SW2", 105, 2, val_sw2_displays, val_sw2_items},
    {"WIND_SW", 85, 2, wind_sw_displays, wind_sw_items},
};

} // namespace

// The name is plural where the file name is not; switch is a keyword and could not name a
// function.
std::span<const Panel> switches() {
    return table;
}

} // namespace kelplugin::editor::panels::records
