// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// DelayDual: Delay Dual
constexpr Display delay_dual_displays[] = {
    show(69, mode(0)), // 0
    show(0),           // 1
    show(69, mode(0)), // 2
    show(0),           // 3
};
// The first argument of knob and value is the position of a row in delay_dual_displays, so knob(2)
// and value(2) both use the row marked 2. The last argument of value repeats that row's format
// number, here 69, and the two must change together. The selector's 0 belongs to a separate
// numbering, the one mode(0) uses, and doesn't clash with knob(0). Each small knob is tied to its
// jack by an hline with the true flag: in(1) at x 93 and knob(1) at x 107 share the line that
// starts at x 95.
constexpr Item delay_dual_items[] = {
    selector(0, 7, 4, 27, 40, 14),
    label(9, 5, 17, "Range"),
    label(9, 232, 4, "In"),
    knob(0, medium, 133, 4),
    knob(1, small, 107, 22),
    in(1, 93, 29),
    value(0, 90, 6, 40, 69),
    hline(95, 32, 22, true),
    in(0, 240, 4),
    out(1, 213, 29),
    out(0, 138, 29),
    knob(2, medium, 208, 4),
    in(2, 168, 29),
    knob(3, small, 182, 22),
    hline(170, 32, 22, true),
    value(2, 165, 6, 40, 69),
};

// DelayQuad: Delay Quad
constexpr Face delay_quad_faces_0[] = {text("Time"), text("Clk")};
// Rows are found by position, so none at 8 has to stay: it is the entry of the Time/Clk cycle. The
// 8 inside show(71, 8, mode(0)) names that same entry, which makes the four time readouts depend
// on the cycle as well as on the range selector. Inserting a row means renumbering both the items
// and these cross references.
constexpr Display delay_quad_displays[] = {
    show(71, 8, mode(0)), // 0
    show(0),              // 1
    show(71, 8, mode(0)), // 2
    show(0),              // 3
    show(71, 8, mode(0)), // 4
    show(0),              // 5
    show(71, 8, mode(0)), // 6
    show(0),              // 7
    none,                 // 8
};
// Four taps repeat one group of a medium time knob, its readout, an output, and a jack tied to a
// small knob. Even entries are the times and odd ones the small knobs, so the third tap uses 4 and
// 5 with in(3) and out(3). The spacing is only nearly regular (medium knobs at 48, 95, 142 and
// 189, small ones at 69, 115, 163 and 210), so a loop with a fixed step would move some controls.
// out(0) is not part of a tap and sits alone at the bottom right.
constexpr Item delay_quad_items[] = {
    in(1, 55, 59),
    knob(1, small, 69, 52),
    hline(57, 62, 22, true),
    in(0, 240, 4),
    knob(0, medium, 48, 31),
    value(0, 48, 15, 40, 71),
    out(1, 74, 36),
    cycle(8, 4, 17, 30, delay_quad_faces_0),
    knob(2, medium, 95, 31),
    value(2, 95, 15, 40, 71),
    out(2, 122, 36),
    in(2, 101, 59),
    knob(3, small, 115, 52),
    hline(103, 62, 22, true),
    knob(4, medium, 142, 31),
    value(4, 142, 15, 40, 71),
    out(3, 169, 36),
    in(3, 149, 59),
    knob(5, small, 163, 52),
    hline(151, 62, 22, true),
    knob(6, medium, 189, 31),
    value(6, 189, 15, 40, 71),
    out(4, 216, 35),
    in(4, 196, 59),
    knob(7, small, 210, 52),
    hline(198, 62, 22, true),
    out(0, 240, 60),
    label(9, 5, 47, "Range"),
    selector(0, 7, 4, 57, 40, 14),
    label(9, 231, 5, "In"),
};

// DlyStereo: Delay Stereo
constexpr Face dly_stereo_faces_0[] = {text("Time"), text("Clk")};
// Both time rows name entry 6, the single Time/Clk cycle, so one press affects the left and the
// right readout. Entries 6 and 9 are none because a cycle and an on button hold those places,
// which keeps 7, 8 and 10 lined up with their knobs.
constexpr Display dly_stereo_displays[] = {
    show(73, 6, mode(0)), // 0
    show(73, 6, mode(0)), // 1
    show(0),              // 2
    show(0),              // 3
    show(0),              // 4
    show(0),              // 5
    none,                 // 6
    show(0),              // 7
    show(0),              // 8
    none,                 // 9
    show(0),              // 10
};
// Knob pairs run left over right: 0 and 1 are the times, 2 and 3 FB, 4 and 5 X-FB, at y 23 and y
// 50. The filter knobs are not adjacent in number: LP is 7 and HP is 10, with Dry/Wet at 8 between
// them. The lines draw one input feeding both outputs: the vertical at x 245 runs from y 9 to 67,
// and the branch at y 51 leads across to x 225 and down to out(0).
constexpr Item dly_stereo_items[] = {
    label(9, 102, 13, "FB"),
    knob(2, medium, 97, 23),
    value(0, 27, 29, 40, 73),
    knob(0, medium, 69, 23),
    label(9, 7, 31, "Left"),
    knob(4, medium, 125, 23),
    label(9, 125, 13, "X-FB"),
    knob(3, medium, 97, 50),
    value(1, 27, 53, 40, 73),
    knob(1, medium, 69, 50),
    label(9, 4, 56, "Right"),
    knob(5, medium, 125, 50),
    out(0, 220, 60),
    out(1, 240, 60),
    label(9, 201, 15, "Dry/Wet"),
    knob(8, medium, 210, 25),
    knob(10, medium, 179, 25),
    label(9, 159, 15, "LP"),
    cycle(6, 32, 15, 30, dly_stereo_faces_0),
    on(9, 239, 31, 13),
    in(0, 240, 4),
    knob(7, medium, 153, 25),
    label(9, 165, 6, "Filter"),
    label(9, 234, 62, "R"),
    label(9, 214, 62, "L"),
    selector(0, 3, 158, 57, 40, 14),
    label(9, 184, 15, "HP"),
    vline(245, 9, 58),
    vline(225, 51, 15),
    hline(225, 51, 21),
    label(9, 159, 47, "Range"),
};

// FreqShift: Frequency Shifter
constexpr Face freq_shift_faces_0[] = {text("Sub"), text("Lo"), text("Hi")};
// The 2 in show(55, 2) points at the Sub/Lo/Hi cycle, so the frequency readout is worked out from
// the knob and the chosen range together. There is no mode(0) because this panel has no selector.
constexpr Display freq_shift_displays[] = {
    show(55, 2), // 0
    show(0),     // 1
    none,        // 2
    none,        // 3
};
// The lines fork the signal below the on button: down from in(0) at x 233, across y 23 from x 221
// to 246, then down to out(0) under Dn and out(1) under Up. The right leg is longer than the left,
// 15 against 9. Moving either output means moving its leg and the end of the crossbar too.
constexpr Item freq_shift_items[] = {
    out(1, 240, 30),
    out(0, 216, 30),
    on(3, 227, 17, 13),
    in(1, 11, 29),
    knob(1, small, 25, 22),
    hline(15, 32, 22, true),
    label(9, 4, 19, "Shift"),
    label(9, 84, 18, "Range"),
    knob(0, medium, 166, 20),
    cycle(2, 86, 28, 20, freq_shift_faces_0),
    label(9, 118, 17, "Freq Shift"),
    vline(233, 9, 9),
    label(9, 229, 32, "Up"),
    label(9, 205, 32, "Dn"),
    in(0, 228, 4),
    hline(221, 23, 25),
    vline(245, 24, 15),
    value(0, 117, 27, 46, 55),
    vline(221, 24, 9),
};

// DlySingleA: Delay Static
constexpr Display dly_single_a_displays[] = {
    show(69, mode(0)), // 0
};
// The time knob, its readout, the selector and both jacks have the same coordinates as in
// dly_single_b_items, so a layout change here usually belongs there as well.
constexpr Item dly_single_a_items[] = {
    selector(0, 7, 40, 13, 40, 13),
    label(9, 12, 15, "Range"),
    label(9, 148, 2, "Time"),
    knob(0, medium, 182, 5),
    value(0, 139, 12, 40, 69),
    in(0, 210, 11),
    out(0, 240, 11),
};

// DlySingleB: Delay Single
constexpr Display dly_single_b_displays[] = {
    show(69, mode(0)), // 0
    show(0),           // 1
};
// This is the layout of dly_single_a_items plus in(1) and the small knob(1), placed in the gap
// between the selector and the time readout. The added knob is why dly_single_b_displays has a
// second row.
constexpr Item dly_single_b_items[] = {
    label(9, 12, 15, "Range"),
    selector(0, 7, 40, 13, 40, 13),
    knob(0, medium, 182, 5),
    label(9, 148, 2, "Time"),
    in(1, 101, 14),
    knob(1, small, 115, 7),
    hline(103, 18, 22, true),
    value(0, 139, 12, 40, 69),
    in(0, 210, 11),
    out(0, 240, 11),
};

// DlyShiftReg: Shift Register
constexpr Item dly_shift_reg_items[] = {
    in(1, 4, 15),          in(0, 80, 13),         label(9, 18, 17, "Clk"), out(0, 100, 13),
    out(1, 120, 13),       out(2, 140, 13),       out(3, 160, 13),         out(4, 180, 13),
    out(5, 200, 13),       out(6, 220, 13),       out(7, 240, 13),         hline(83, 18, 164),
    label(9, 103, 3, "1"), label(9, 123, 3, "2"), label(9, 143, 3, "3"),   label(9, 162, 3, "4"),
    label(9, 183, 3, "5"), label(9, 203, 3, "6"), label(9, 223, 3, "7"),   label(9, 243, 3, "8"),
};

// Phaser: Phaser
constexpr Face phaser_faces_0[] = {text("Type I"), text("Type II")};
// Entry 0 is none because the first parameter is the Type cycle, so the knobs start at 1 here.
// Only the rate has a format of its own and a value window; the feedback knob uses show(0) and
// gets no window.
constexpr Display phaser_displays[] = {
    none,     // 0
    show(57), // 1
    show(0),  // 2
    none,     // 3
};
// The labels Feed and back are one word set on two lines, 8 units apart at the same x, so they
// have to move together. The hline from x 212 to 248 joins in(0) to out(0) and passes the on
// button at x 224.
constexpr Item phaser_items[] = {
    cycle(0, 9, 14, 40, phaser_faces_0),
    knob(1, medium, 124, 5),
    label(9, 93, 2, "Rate"),
    knob(2, medium, 182, 5),
    label(9, 159, 7, "Feed"),
    in(0, 210, 11),
    out(0, 240, 11),
    hline(212, 16, 36),
    on(3, 224, 10, 13),
    value(1, 81, 12, 40, 57),
    label(9, 159, 15, "back"),
};

// Reverb: Reverb
constexpr Face reverb_faces_0[] = {text("Small"), text("Medium"), text("Large"), text("Hall")};
// mode(0) ties the time readout to the Type selector, so the same knob position can read
// differently for Small and for Hall. The order of the faces is the order of the selector's
// values: Small is 0 and Hall is 3.
constexpr Display reverb_displays[] = {
    show(65, mode(0)), // 0
    show(0),           // 1
    show(0),           // 2
    none,              // 3
};
// Unlike the delay selectors, this one is given its own faces, and its count of 4 must equal the
// length of reverb_faces_0. The brightness window passes format 0, matching show(0) in row 1.
// Input 0 and output 0 are the left side at x 220, input 1 and output 1 the right side at x 240.
constexpr Item reverb_items[] = {
    knob(0, medium, 94, 20),
    label(9, 80, 10, "Time"),
    value(0, 56, 27, 35, 65),
    in(1, 240, 4),
    hline(196, 34, 16),
    vline(225, 11, 20),
    knob(1, medium, 149, 20),
    label(9, 120, 10, "Brightness"),
    value(1, 120, 27, 26, 0),
    knob(2, medium, 180, 20),
    selector(0, 4, 4, 27, 50, 14, reverb_faces_0),
    label(9, 4, 17, "Type"),
    out(0, 220, 30),
    in(0, 220, 4),
    on(3, 204, 29, 13),
    out(1, 240, 30),
    label(9, 234, 6, "R"),
    label(9, 214, 6, "L"),
    label(9, 171, 10, "Dry/Wet"),
    vline(245, 12, 20),
};

// DelayA: Delay A
constexpr Face delay_a_faces_0[] = {text("Time"), text("Clk")};
// The delay time depends on two other controls: entry 5, the Time/Clk cycle, and the range
// selector through mode(0). If the cycle moves to another entry, the 5 has to follow it here and
// in the cycle item.
constexpr Display delay_a_displays[] = {
    show(72, 5, mode(0)), // 0
    show(0),              // 1
    show(0),              // 2
    show(0),              // 3
    none,                 // 4
    none,                 // 5
};
// The selector has 4 positions, not the 7 of the Delay Dual and Delay Quad panels, so their range
// lists are not interchangeable with this one. Knobs 0 to 3 are time, FB, Filter and Dry/Wet, in
// order from left to right.
constexpr Item delay_a_items[] = {
    selector(0, 4, 4, 27, 40, 14),
    label(9, 5, 17, "Range"),
    knob(0, medium, 95, 20),
    knob(1, medium, 126, 20),
    knob(2, medium, 164, 20),
    knob(3, medium, 203, 20),
    in(0, 240, 4),
    out(0, 240, 30),
    on(4, 239, 17, 13),
    label(9, 131, 10, "FB"),
    label(9, 163, 10, "Filter"),
    label(9, 194, 10, "Dry/Wet"),
    vline(245, 9, 27),
    value(0, 52, 27, 40, 72),
    cycle(5, 58, 13, 30, delay_a_faces_0),
};

// DelayB: Delay B
constexpr Face delay_b_faces_0[] = {text("Time"), text("Clk")};
// Here the cycle is entry 4, so the time row names 4 where Delay A names 5, although both use
// format 72. Copying a row between the two panels without changing that number would tie the time
// to the wrong control.
constexpr Display delay_b_displays[] = {
    show(72, 4, mode(0)), // 0
    show(0),              // 1
    show(0),              // 2
    show(0),              // 3
    none,                 // 4
    show(0),              // 5
    show(0),              // 6
    none,                 // 7
    show(0),              // 8
};
// Knob numbers don't follow position. In the filter column knob(8) is HP at the top and knob(2) is
// LP at the bottom. Small knobs 5 and 6 belong to in(1) and in(2) and sit below the FB and Dry/Wet
// knobs. The extra row pushes out(0) down to y 45, so the signal line is 40 long, against 27 in
// Delay A.
constexpr Item delay_b_items[] = {
    label(9, 5, 18, "Range"), selector(0, 4, 4, 28, 40, 14),
    knob(8, small, 170, 14),  knob(0, medium, 95, 21),
    knob(1, medium, 126, 12), knob(3, medium, 203, 12),
    on(7, 239, 24, 13),       in(0, 240, 4),
    out(0, 240, 45),          label(9, 194, 4, "Dry/Wet"),
    label(9, 131, 4, "FB"),   value(0, 52, 28, 40, 72),
    in(1, 120, 44),           knob(5, small, 134, 37),
    hline(124, 47, 22, true), label(9, 163, 4, "Filter"),
    knob(2, small, 170, 37),  in(2, 197, 44),
    knob(6, small, 211, 37),  hline(200, 47, 22, true),
    vline(245, 11, 40),       label(9, 158, 14, "HP"),
    label(9, 158, 39, "LP"),  cycle(4, 58, 14, 30, delay_b_faces_0),
};

// Flanger: Flanger
constexpr Display flanger_displays[] = {
    show(56), // 0
    show(0),  // 1
    show(0),  // 2
    none,     // 3
};
// Only the rate has a value window. Range and Feedback use show(0) and are read from the knob
// alone.
constexpr Item flanger_items[] = {
    knob(1, medium, 152, 20),
    knob(0, medium, 106, 20),
    label(9, 106, 10, "Rate"),
    label(9, 150, 10, "Range"),
    on(3, 239, 17, 13),
    out(0, 240, 30),
    in(0, 240, 4),
    vline(245, 11, 21),
    knob(2, medium, 199, 20),
    label(9, 189, 10, "Feedback"),
    value(0, 62, 23, 40, 56),
};

// PShift: Pitch Shifter
constexpr Face p_shift_faces_0[] = {text("12.5 ms"), text("25 ms"), text("50 ms"), text("100 ms")};
// Row 0 names entry 1, so the pitch readout combines the Semi knob with the Fine knob. Row 1 still
// carries format 42 for the fine value itself, even though the panel places no separate window for
// it.
constexpr Display p_shift_displays[] = {
    show(50, 1), // 0
    show(42),    // 1
    show(0),     // 2
    none,        // 3
    none,        // 4
};
// Both pitch knobs are the reset_medium kind, and they share the one window value(0). The delay
// cycle is 36 wide rather than the 30 used in Scratch because its faces spell out the unit, as in
// "12.5 ms".
constexpr Item p_shift_items[] = {
    knob(0, reset_medium, 139, 14),
    in(0, 240, 4),
    out(0, 240, 30),
    label(9, 138, 4, "Semi"),
    label(9, 168, 4, "Fine"),
    knob(1, reset_medium, 166, 14),
    in(1, 11, 29),
    knob(2, small, 25, 22),
    hline(15, 32, 22, true),
    label(9, 83, 17, "Pitch Shift"),
    label(9, 202, 10, "Delay"),
    value(0, 76, 27, 60, 50),
    label(9, 4, 19, "Pitch"),
    cycle(3, 195, 20, 36, p_shift_faces_0),
    on(4, 239, 17, 13),
    vline(245, 11, 25),
};

// Scratch: Scratch
constexpr Face scratch_faces_0[] = {text("12.5m"), text("25m"), text("50m"), text("100m")};
// With no fine control, every entry after the first is one lower than in the pitch shifter: the
// small knob is 1, the delay cycle 2 and the on button 3.
constexpr Display scratch_displays[] = {
    show(54), // 0
    show(0),  // 1
    none,     // 2
    none,     // 3
};
// Most coordinates match p_shift_items, but the control numbers don't, so items can't be copied
// across unchanged. The faces are shortened to forms like "12.5m" to suit the narrower cycle.
constexpr Item scratch_items[] = {
    knob(0, reset_medium, 139, 14),
    in(0, 240, 4),
    out(0, 240, 30),
    label(9, 88, 17, "Pitch Ratio"),
    label(9, 201, 10, "Delay"),
    cycle(2, 195, 20, 30, scratch_faces_0),
    in(1, 11, 29),
    knob(1, small, 25, 22),
    hline(16, 32, 22, true),
    on(3, 239, 17, 13),
    value(0, 87, 27, 49, 54),
    label(9, 4, 19, "Ratio"),
    vline(245, 10, 25),
};

// Compress: Compressor
constexpr Display compress_displays[] = {
    show(30), // 0
    show(32), // 1
    show(60), // 2
    show(61), // 3
    show(31), // 4
    none,     // 5
    none,     // 6
};
// Each knob 0 to 4 at y 50 has its window above it at y 33, with formats 30, 32, 60, 61 and 31 in
// that order. The numbers under Gain Reduction are plain labels about 10 units apart; their x
// values differ so that one and two digit numbers line up at the right. The lines at the end draw
// two boxes of about 10 by 10, at x 225 and x 240, each with a 13 unit lead from the input above
// and another to the output below.
constexpr Item compress_items[] = {
    in(1, 240, 26),
    in(0, 225, 26),
    out(1, 225, 60),
    out(0, 240, 60),
    knob(0, medium, 10, 50),
    knob(1, medium, 43, 50),
    knob(2, medium, 79, 50),
    knob(3, medium, 115, 50),
    knob(4, medium, 152, 50),
    label(9, 5, 23, "Thresh"),
    label(9, 43, 23, "Ratio"),
    label(9, 75, 23, "Attack"),
    label(9, 109, 23, "Release"),
    label(9, 146, 23, "Ref Lvl"),
    toggle(5, 93, 4, 49, "Side Chain"),
    in(2, 79, 4),
    on(6, 209, 59, 13),
    vline(245, 30, 13),
    label(9, 227, 16, "L"),
    label(9, 243, 16, "R"),
    label(9, 167, 2, "Gain Reduction"),
    value(0, 4, 33, 32, 30),
    value(1, 39, 33, 30, 32),
    value(2, 74, 33, 32, 60),
    value(3, 109, 33, 32, 61),
    label(9, 182, 52, "24"),
    label(9, 182, 62, "30"),
    value(4, 146, 33, 32, 31),
    label(9, 184, 42, "15"),
    vline(245, 54, 13),
    label(9, 187, 31, "9"),
    vline(240, 43, 11),
    label(9, 187, 21, "4"),
    label(9, 189, 11, "1"),
    vline(250, 43, 11),
    hline(240, 43, 11),
    hline(240, 53, 11),
    vline(230, 30, 13),
    vline(230, 54, 13),
    vline(225, 43, 11),
    vline(235, 43, 11),
    hline(225, 43, 11),
    hline(225, 53, 11),
};

// Digitizer: Digitizer
constexpr Display digitizer_displays[] = {
    show(12), // 0
    show(40), // 1
    show(0),  // 2
    none,     // 3
};
// The bit depth uses a stacked control instead of a knob, but it is numbered like one: stacked(0)
// and value(0) share row 0. knob(1) is the sample rate, and the small knob(2) goes with in(1), the
// Rate jack.
constexpr Item digitizer_items[] = {
    on(3, 239, 17, 13),
    out(0, 240, 30),
    in(0, 240, 4),
    vline(245, 11, 21),
    value(0, 180, 27, 23, 12),
    stacked(0, 206, 20),
    label(9, 162, 29, "Bits"),
    label(9, 4, 19, "Rate"),
    label(9, 161, 10, "Quantization"),
    in(1, 11, 29),
    knob(2, small, 25, 22),
    hline(15, 32, 22, true),
    knob(1, medium, 131, 20),
    label(9, 85, 10, "Sample Rate"),
    value(1, 84, 27, 44, 40),
};

// DlyClock: Delay Clocked
constexpr Display dly_clock_displays[] = {
    show(3), // 0
};
// in(1) and its Clk label sit exactly where the Shift Register panel has them. There is no
// selector, so the delay row has no mode(0).
constexpr Item dly_clock_items[] = {
    in(1, 4, 15),
    label(9, 18, 17, "Clk"),
    label(9, 106, 6, "Sample"),
    label(9, 109, 15, "Delay"),
    value(0, 139, 8, 40, 3),
    knob(0, medium, 182, 5),
    in(0, 210, 11),
    out(0, 240, 11),
};

// DlyEight: Delay 8 Tap
constexpr Display dly_eight_displays[] = {
    show(70, mode(0)), // 0
};
// Output n is at x 100 + 20n, so out(7) lands on 240, and the hline from x 102 to 247 runs behind
// all eight. One knob and one range selector set the time for the whole row.
constexpr Item dly_eight_items[] = {
    in(0, 240, 4),
    out(0, 100, 30),
    out(1, 120, 30),
    out(2, 140, 30),
    out(3, 160, 30),
    out(4, 180, 30),
    out(5, 200, 30),
    out(6, 220, 30),
    out(7, 240, 30),
    label(9, 233, 5, "In"),
    knob(0, medium, 152, 4),
    value(0, 109, 11, 40, 70),
    label(9, 12, 22, "Range"),
    selector(0, 7, 40, 20, 40, 14),
    label(9, 118, 2, "Time"),
    hline(102, 35, 145),
};

// StChorus: Stereo Chorus
constexpr Display st_chorus_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
};
// Neither knob has a value window, which is why both rows are show(0). The lines split in(0) below
// the on button into out(0) on the left and out(1) on the right, as in the frequency shifter.
constexpr Item st_chorus_items[] = {
    knob(0, medium, 90, 20), knob(1, medium, 138, 20),   out(0, 216, 30),
    in(0, 228, 4),           on(2, 227, 17, 13),         label(9, 233, 32, "R"),
    vline(221, 23, 13),      vline(245, 23, 13),         out(1, 240, 30),
    label(9, 210, 32, "L"),  label(9, 86, 10, "Detune"), label(9, 131, 10, "Amount"),
    hline(221, 23, 25),      vline(233, 9, 15),
};

// Each row gives a key, a number, a size, the displays and the items. The size follows the layout:
// the lowest jacks sit near y 30 for 3, y 45 for 4 and y 60 for 5. The numbers are unique but not
// sorted, so a search can't rely on order. DLY_SHIFT_REG passes {} for displays because it holds
// only jacks, labels and a line. Displays and items must come from the same panel, since the items
// index into the displays.
constexpr Panel table[] = {
    {"DELAY_DUAL", 174, 3, delay_dual_displays, delay_dual_items},
    {"DELAY_QUAD", 175, 5, delay_quad_displays, delay_quad_items},
    {"DLY_STEREO", 182, 5, dly_stereo_displays, dly_stereo_items},
    {"FREQ_SHIFT", 98, 3, freq_shift_displays, freq_shift_items},
    {"DLY_SINGLE_A", 172, 2, dly_single_a_displays, dly_single_a_items},
    {"DLY_SINGLE_B", 173, 2, dly_single_b_displays, dly_single_b_items},
    {"DLY_SHIFT_REG", 179, 2, {}, dly_shift_reg_items},
    {"PHASER", 192, 2, phaser_displays, phaser_items},
    {"REVERB", 12, 3, reverb_displays, reverb_items},
    {"DELAY_A", 176, 3, delay_a_displays, delay_a_items},
    {"DELAY_B", 177, 4, delay_b_displays, delay_b_items},
    {"FLANGER", 89, 3, flanger_displays, flanger_items},
    {"P_SHIFT", 167, 3, p_shift_displays, p_shift_items},
    {"SCRATCH", 63, 3, scratch_displays, scratch_items},
    {"COMPRESS", 150, 5, compress_displays, compress_items},
    {"DIGITIZER", 118, 3, digitizer_displays, digitizer_items},
    {"DLY_CLOCK", 178, 2, dly_clock_displays, dly_clock_items},
    {"DLY_EIGHT", 181, 3, dly_eight_displays, dly_eight_items},
    {"ST_CHORUS", 94, 3, st_chorus_displays, st_chorus_items},
};

} // namespace

// The span views an array with static storage, so it stays valid for the whole run and nothing is
// copied. It takes its length from the array, so a new row in table needs no count changed here.
std::span<const Panel> fx() {
    return table;
}

} // namespace kelplugin::editor::panels::records
