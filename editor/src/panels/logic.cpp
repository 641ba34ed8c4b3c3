// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// 8Counter: 8 Counter
constexpr Item e8_counter_items[] = {
    label(9, 77, 3, "1"),  label(9, 99, 3, "2"),    label(9, 122, 3, "3"), label(9, 145, 3, "4"),
    label(9, 168, 3, "5"), label(9, 191, 3, "6"),   label(9, 214, 3, "7"), label(9, 237, 3, "8"),
    out(0, 79, 13),        label(9, 77, 3, "1"),    label(9, 99, 3, "2"),  label(9, 122, 3, "3"),
    label(9, 143, 3, "4"), label(9, 168, 3, "5"),   label(9, 191, 3, "6"), label(9, 214, 3, "7"),
    label(9, 237, 3, "8"), lamp(0, 81, 3),          lamp(1, 104, 3),       lamp(2, 127, 3),
    lamp(3, 150, 3),       lamp(4, 173, 3),         lamp(5, 196, 3),       lamp(6, 219, 3),
    lamp(7, 242, 3),       out(1, 102, 13),         out(2, 125, 13),       out(3, 148, 13),
    out(4, 171, 13),       out(5, 194, 13),         out(6, 217, 13),       out(7, 240, 13),
    in(0, 4, 15),          label(9, 22, 17, "Clk"), in(1, 44, 15),         label(9, 58, 17, "Rst"),
};

// BinCounter: Binary Counter
constexpr Item bin_counter_items[] = {
    label(9, 77, 3, "1"),
    out(0, 79, 13),
    label(9, 122, 3, "4"),
    label(9, 98, 3, "2"),
    label(9, 165, 3, "16"),
    label(9, 145, 3, "8"),
    label(9, 208, 3, "64"),
    label(9, 186, 3, "32"),
    lamp(0, 81, 3),
    label(9, 229, 3, "128"),
    lamp(2, 127, 3),
    lamp(1, 104, 3),
    lamp(4, 173, 3),
    lamp(3, 150, 3),
    lamp(6, 219, 3),
    lamp(5, 196, 3),
    out(1, 102, 13),
    lamp(7, 242, 3),
    out(3, 148, 13),
    out(2, 125, 13),
    out(5, 194, 13),
    out(4, 171, 13),
    out(7, 240, 13),
    out(6, 217, 13),
    in(0, 4, 15),
    in(1, 44, 15),
    label(9, 22, 17, "Clk"),
    label(9, 58, 17, "Rst"),
};

// Gate: Gate
constexpr Item gate_items[] = {
    lamp(1, 230, 11),
    out(1, 240, 9),
    selector(1, 6, 188, 4, 39, 22),
    hline(164, 20, 30),
    hline(182, 9, 11),
    in(3, 163, 15),
    in(2, 173, 4),
    lamp(0, 137, 11),
    out(0, 147, 9),
    selector(0, 6, 95, 4, 39, 22),
    hline(70, 20, 30),
    hline(91, 9, 11),
    in(1, 70, 15),
    in(0, 80, 4),
    hline(132, 14, 18),
    hline(225, 14, 18),
};

// Delay: Logic Delay
constexpr Face delay_faces_0[] = {text("Sub"), text("Lo"), text("Hi")};
// Slot 0 is the time and names slot 2, the Sub/Lo/Hi range, so moving the range to another slot
// means changing the 2 as well. Slot 1 is the small knob wired to input 1 and names no companion,
// as its show has a single argument.
constexpr Display delay_displays[] = {
    show(74, 2), // 0
    show(0),     // 1
    none,        // 2
};
// Three numberings meet here: knob 0 is a display slot, selector 0 counts selectors, and input,
// output and lamp 0 are counted per kind. Equal numbers therefore do not link items of different
// kinds. The readout ends at 126 + 38 = 164, which leaves 3 units before the knob at 167.
constexpr Item delay_items[] = {
    in(1, 64, 14),
    knob(1, small, 78, 7),
    hline(68, 17, 22, true),
    cycle(2, 101, 9, 23, delay_faces_0),
    value(0, 126, 8, 38, 74),
    knob(0, medium, 167, 5),
    in(0, 192, 4),
    selector(0, 3, 207, 4, 29, 22),
    lamp(0, 242, 4),
    out(0, 240, 15),
    hline(196, 9, 20),
    hline(225, 20, 20),
};

// Pulse: Pulse
constexpr Face pulse_faces_0[] = {text("Sub"), text("Lo"), text("Hi")};
// The slots have the same order and numbers as in the delay: time, small knob, then range. They
// are a separate copy, so a change to the time format has to be made in both.
constexpr Display pulse_displays[] = {
    show(74, 2), // 0
    show(0),     // 1
    none,        // 2
};
// The selector has 2 positions where the delay has 3, and the wires beside it start at 198 and 226
// instead of 196 and 225. The other items match the delay in place and number, though they are
// listed in a different order.
constexpr Item pulse_items[] = {
    knob(1, small, 78, 7),
    in(1, 64, 14),
    cycle(2, 101, 9, 23, pulse_faces_0),
    hline(68, 17, 22, true),
    knob(0, medium, 167, 5),
    value(0, 126, 8, 38, 74),
    selector(0, 2, 207, 4, 29, 22),
    in(0, 192, 4),
    out(0, 240, 15),
    lamp(0, 242, 4),
    hline(198, 9, 20),
    hline(226, 20, 20),
};

// Invert: Logic Inverter
constexpr Item invert_items[] = {
    lamp(0, 137, 11),   out(0, 147, 9), hline(133, 14, 18), lamp(1, 230, 11), out(1, 240, 9),
    hline(226, 14, 18), in(0, 100, 9),  hline(105, 14, 14), in(1, 193, 9),    hline(198, 14, 14),
};

// ADConv: A/D Converter
constexpr Item ad_conv_items[] = {
    label(9, 68, 15, "D0"),
    out(0, 79, 13),
    label(9, 114, 15, "D2"),
    label(9, 93, 15, "D1"),
    label(9, 160, 15, "D4"),
    label(9, 137, 15, "D3"),
    label(9, 206, 15, "D6"),
    label(9, 183, 15, "D5"),
    lamp(0, 81, 3),
    label(9, 229, 15, "D7"),
    lamp(2, 127, 3),
    lamp(1, 105, 3),
    lamp(4, 173, 3),
    lamp(3, 150, 3),
    lamp(6, 219, 3),
    lamp(5, 196, 3),
    out(1, 102, 13),
    lamp(7, 242, 3),
    out(3, 148, 13),
    out(2, 125, 13),
    out(5, 194, 13),
    out(4, 171, 13),
    out(7, 240, 13),
    out(6, 217, 13),
    in(0, 4, 15),
    label(9, 18, 17, "Input"),
};

// DAConv: D/A Converter
constexpr Item da_conv_items[] = {
    in(1, 100, 13),         in(0, 80, 13),  label(9, 100, 3, "D1"), label(9, 80, 3, "D0"),
    label(9, 120, 3, "D2"), in(2, 120, 13), label(9, 140, 3, "D3"), in(3, 140, 13),
    label(9, 160, 3, "D4"), in(4, 160, 13), label(9, 180, 3, "D5"), in(5, 180, 13),
    label(9, 200, 3, "D6"), in(6, 200, 13), label(9, 220, 3, "D7"), in(7, 220, 13),
    out(0, 240, 13),
};

// CompLev: Compare to Level
constexpr Display comp_lev_displays[] = {
    show(5), // 0
};
// The level C is a knob and readout here, where the signal comparison has a second input. The
// readout's last number, 5, repeats the one in show, and it ends at 149 + 21 = 170, 3 units before
// the knob. The output label reads A>=C, so equal values count as a match.
constexpr Item comp_lev_items[] = {
    value(0, 149, 8, 21, 5), knob(0, medium, 173, 5),   in(0, 120, 11),         out(0, 240, 11),
    label(9, 110, 13, "A"),  label(9, 214, 13, "A>=C"), label(9, 141, 13, "C"),
};

// CompSig: Compare to Signal
constexpr Item comp_sig_items[] = {
    in(1, 150, 11),         in(0, 120, 11),         out(0, 240, 11),
    label(9, 110, 13, "A"), label(9, 142, 13, "B"), label(9, 214, 13, "A>=B"),
};

// FlipFlop: Flip Flop
constexpr Item flip_flop_items[] = {
    selector(0, 2, 159, 3, 42, 24),
    hline(122, 20, 42),
    hline(152, 10, 11),
    in(0, 116, 15),
    in(1, 143, 5),
    in(2, 80, 15),
    lamp(0, 204, 17),
    out(0, 214, 15),
    hline(199, 20, 18),
    lamp(1, 230, 7),
    out(1, 240, 5),
    hline(188, 10, 58),
    label(9, 63, 17, "Rst"),
    label(9, 97, 17, "Clk"),
};

// Names must start with a letter to be usable as C++ identifiers, which is why the 8 counter
// appears as E8_COUNTER. GATE and FLIP_FLOP have selectors but still pass {}, because selectors
// take no display slot; only DELAY, PULSE and COMP_LEV have knobs and so need a display array. All
// panels here share height 2, with items no lower than about y 20.
constexpr Panel table[] = {
    {"E8_COUNTER", 86, 2, {}, e8_counter_items},
    {"BIN_COUNTER", 130, 2, {}, bin_counter_items},
    {"GATE", 64, 2, {}, gate_items},
    {"DELAY", 42, 2, delay_displays, delay_items},
    {"PULSE", 38, 2, pulse_displays, pulse_items},
    {"INVERT", 5, 2, {}, invert_items},
    {"AD_CONV", 131, 2, {}, ad_conv_items},
    {"DA_CONV", 132, 2, {}, da_conv_items},
    {"COMP_LEV", 59, 2, comp_lev_displays, comp_lev_items},
    {"COMP_SIG", 159, 2, {}, comp_sig_items},
    {"FLIP_FLOP", 91, 2, {}, flip_flop_items},
};

} // namespace

// The name table is reused by the other panel sources; the unnamed namespace keeps each one local,
// so this function is the way to reach the logic panels from elsewhere. The span points into
// static storage and does not own the rows.
std::span<const Panel> logic() {
    return table;
}

} // namespace kelplugin::editor::panels::records
