// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// FltStatic: Filter Static
constexpr Face flt_static_faces_0[] = {text("LP"), text("BP"), text("HP")};
constexpr Display flt_static_displays[] = {
    show(35), // 0
    show(43), // 1
    none,     // 2
    none,     // 3
    none,     // 4
};
// The row of three starts at x 127 with a pitch of 18, which puts its buttons at 127, 145 and 163.
// The next step would be 181, right against the box at 182, so there is no room for a fourth.
constexpr Item flt_static_items[] = {
    value(0, 6, 27, 44, 35),
    knob(0, big, 53, 18),
    label(9, 19, 17, "Freq"),
    row(2, 3, 127, 4, 18, flt_static_faces_0),
    value(1, 81, 27, 26, 43),
    knob(1, medium, 110, 20),
    toggle(4, 136, 29, 18, "GC"),
    label(9, 86, 17, "Res"),
    box(182, 4, 52, 28),
    out(0, 240, 30),
    in(0, 240, 3),
    on(3, 239, 16, 13),
    vline(245, 11, 25),
};

// FltClassic: Filter Classic
constexpr Face flt_classic_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                        text("100%")};
// Three texts for a row whose count of 3 is a separate argument. Adding a slope means changing
// both.
constexpr Face flt_classic_faces_1[] = {text("12"), text("18"), text("24")};
constexpr Display flt_classic_displays[] = {
    show(35), // 0
    show(1),  // 1
    none,     // 2
    show(0),  // 3
    none,     // 4
    none,     // 5
};
// Two inputs share the Pitch label. in(1) at y 44 goes with knob 1, joined by the line from 8 to
// 30, while in(2) at y 28 has no knob.
constexpr Item flt_classic_items[] = {
    knob(1, reset, 18, 32),
    in(1, 4, 44),
    in(2, 4, 28),
    hline(8, 47, 22, true),
    label(9, 17, 23, "Pitch"),
    value(0, 86, 16, 44, 35),
    knob(0, big, 97, 33),
    cycle(2, 49, 42, 25, flt_classic_faces_0),
    label(9, 54, 32, "KBT"),
    label(9, 98, 6, "Freq"),
    knob(3, medium, 150, 35),
    label(9, 153, 6, "Res"),
    box(182, 4, 52, 28),
    row(4, 3, 182, 42, 18, flt_classic_faces_1),
    label(9, 194, 33, "dB/Oct"),
    out(0, 240, 45),
    in(0, 240, 4),
    on(5, 239, 24, 13),
    vline(245, 12, 37),
    value(3, 148, 16, 26, 0),
};

// FltHP: Filter Highpass
constexpr Face flt_hp_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                   text("100%")};
// The selector in the item list is numbered as a mode, not as a parameter, so it gets no entry
// here.
constexpr Display flt_hp_displays[] = {
    show(35), // 0
    show(0),  // 1
    none,     // 2
    none,     // 3
};
// selector(0, ...) and knob(0, ...) share a number but not a meaning: the first is mode 0, the
// second parameter 0. The thin line from 215 to 247 runs from the input at 210 past the power
// button at 224 to the output at 240.
constexpr Item flt_hp_items[] = {
    in(1, 63, 14),
    knob(1, small, 77, 7),
    hline(67, 17, 22, true),
    value(0, 99, 8, 44, 35),
    in(0, 210, 11),
    knob(0, medium, 145, 5),
    cycle(2, 24, 14, 26, flt_hp_faces_0),
    label(9, 4, 17, "KBT"),
    box(168, 4, 32, 22),
    selector(0, 6, 168, 4, 40, 22),
    on(3, 224, 10, 13),
    out(0, 240, 11),
    hline(215, 16, 32),
};

// FltLP: Filter Lowpass
constexpr Face flt_lp_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                   text("100%")};
constexpr Display flt_lp_displays[] = {
    show(35), // 0
    show(0),  // 1
    none,     // 2
    none,     // 3
};
// The same thirteen items as flt_hp_items at the same places, in another order. Keep the two in
// step when the layout changes.
constexpr Item flt_lp_items[] = {
    knob(1, small, 77, 7),
    in(1, 63, 14),
    value(0, 99, 8, 44, 35),
    hline(67, 17, 22, true),
    knob(0, medium, 145, 5),
    in(0, 210, 11),
    cycle(2, 24, 14, 26, flt_lp_faces_0),
    label(9, 4, 17, "KBT"),
    selector(0, 6, 168, 4, 40, 22),
    box(168, 4, 32, 22),
    out(0, 240, 11),
    on(3, 224, 10, 13),
    hline(215, 16, 32),
};

// EqPeak: Eq Peak
constexpr Display eq_peak_displays[] = {
    show(38), // 0
    show(25), // 1
    show(44), // 2
    none,     // 3
    show(0),  // 4
};
// Lev, parameter 4, has a knob and a meter but no value box, so its kind 0 stands just in the
// display table. The other three kinds, 38, 25 and 44, are repeated as value codes and must match.
constexpr Item eq_peak_items[] = {
    box(182, 4, 52, 28),       knob(2, medium, 143, 35), knob(0, medium, 49, 35),
    knob(1, medium, 96, 35),   value(1, 76, 18, 44, 25), value(0, 27, 18, 44, 38),
    value(2, 125, 18, 44, 44), label(9, 28, 35, "Freq"), label(9, 77, 35, "Gain"),
    label(9, 126, 35, "BW"),   out(0, 240, 45),          in(0, 240, 4),
    on(3, 239, 24, 13),        vline(245, 10, 40),       knob(4, medium, 203, 35),
    label(9, 184, 41, "Lev"),  meter(0, 227, 40),
};

// Vocoder: Vocoder
constexpr Face vocoder_faces_0[] = {text("Off"), text("On")};
// Entries 0 to 15 belong to the stacked controls that the panel labels 1 to 16, so label 16 is
// parameter 15.
constexpr Display vocoder_displays[] = {
    show(11), // 0
    show(11), // 1
    show(11), // 2
    show(11), // 3
    show(11), // 4
    show(11), // 5
    show(11), // 6
    show(11), // 7
    show(11), // 8
    show(11), // 9
    show(11), // 10
    show(11), // 11
    show(11), // 12
    show(11), // 13
    show(11), // 14
    show(11), // 15
    none,     // 16
    none,     // 17
};
// Column n, from 0 to 15, has its stacked control at x 37 + 12n and its vertical line at 42 + 12n,
// so column 15 gives 217 and 222. The controls start at y 75, the lower edge of the box (28 + 47).
// From the Ctrl jack a line goes right to x 26, up to y 24 and along the tops of the columns. At y
// 99 another line crosses the column ends and turns down at x 229 on the output side. Moving a
// column means moving its control, line and number label.
constexpr Item vocoder_items[] = {
    label(9, 41, 15, "1"),
    in(0, 6, 25),
    label(9, 52, 15, "2"),
    label(9, 64, 15, "3"),
    label(9, 76, 15, "4"),
    label(9, 88, 15, "5"),
    label(9, 100, 15, "6"),
    label(9, 112, 15, "7"),
    label(9, 124, 15, "8"),
    label(9, 136, 15, "9"),
    label(9, 147, 15, "10"),
    label(9, 160, 15, "11"),
    label(9, 171, 15, "12"),
    label(9, 183, 15, "13"),
    label(9, 194, 15, "14"),
    label(9, 206, 15, "15"),
    label(9, 218, 15, "16"),
    label(9, 6, 15, "Ctrl"),
    box(35, 28, 194, 47),
    toggle(17, 6, 40, 25, "Mon"),
    in(1, 210, 102),
    out(0, 240, 102),
    stacked(0, 37, 75),
    stacked(1, 49, 75),
    stacked(2, 61, 75),
    stacked(3, 73, 75),
    stacked(4, 85, 75),
    stacked(5, 97, 75),
    stacked(6, 109, 75),
    stacked(7, 121, 75),
    vline(42, 24, 76),
    stacked(8, 133, 75),
    stacked(9, 145, 75),
    stacked(10, 157, 75),
    stacked(11, 169, 75),
    stacked(12, 181, 75),
    stacked(13, 193, 75),
    stacked(14, 205, 75),
    stacked(15, 217, 75),
    vline(54, 24, 76),
    vline(66, 24, 76),
    vline(78, 24, 76),
    vline(90, 24, 76),
    vline(102, 24, 76),
    vline(114, 24, 76),
    vline(126, 24, 76),
    vline(138, 24, 76),
    vline(150, 24, 76),
    vline(162, 24, 76),
    vline(174, 24, 76),
    vline(186, 24, 76),
    vline(198, 24, 76),
    vline(210, 24, 76),
    vline(222, 24, 76),
    vline(26, 24, 8),
    hline(15, 31, 11),
    hline(26, 24, 197),
    hline(42, 99, 188),
    vline(229, 99, 3),
    label(9, 8, 93, "Emp"),
    cycle(16, 7, 103, 20, vocoder_faces_0),
    label(9, 102, 3, "Analysis"),
    box(31, 103, 154, 12),
};

// WahWah: Wah-Wah
constexpr Display wah_wah_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
};
// Knob 0 is the small one, joined to in(1) by the line from 99 to 121. Knob 1 is the medium one
// near Sweep. Neither has a value box.
constexpr Item wah_wah_items[] = {
    knob(1, medium, 139, 5), in(1, 97, 14),           in(0, 210, 11),
    out(0, 240, 11),         knob(0, small, 111, 7),  label(9, 163, 5, "Sweep"),
    hline(218, 16, 25),      hline(99, 17, 22, true), on(2, 224, 10, 13),
};

// Eq2Band: Eq 2 Band
constexpr Face eq2_band_faces_0[] = {text("80"), text("110"), text("160")};
// The Hi choices, for parameter 5. Swapping this set with the Lo one would still compile and show
// the wrong texts.
constexpr Face eq2_band_faces_1[] = {text("6k"), text("8k"), text("12k")};
constexpr Display eq2_band_displays[] = {
    show(25), // 0
    show(25), // 1
    show(0),  // 2
    none,     // 3
    none,     // 4
    none,     // 5
};
// The Hi group repeats the Lo group 49 units to the right: value boxes at 80 and 129, knobs at 99
// and 148, cycles at 77 and 126.
constexpr Item eq2_band_items[] = {
    box(173, 4, 52, 28),
    knob(1, medium, 148, 20),
    knob(0, medium, 99, 20),
    cycle(4, 77, 29, 20, eq2_band_faces_0),
    cycle(5, 126, 29, 20, eq2_band_faces_1),
    value(0, 80, 4, 40, 25),
    value(1, 129, 4, 40, 25),
    label(9, 82, 20, "Lo"),
    label(9, 131, 20, "Hi"),
    out(0, 240, 30),
    in(0, 240, 3),
    on(3, 239, 16, 13),
    vline(244, 8, 31),
    knob(2, medium, 24, 20),
    label(9, 6, 26, "Lev"),
    meter(0, 227, 25),
};

// Eq3band: Eq 3 Band
constexpr Face eq3_band_faces_0[] = {text("6k"), text("8k"), text("12k")};
// This is the Lo set and faces_0 the Hi set, the reverse of Eq2Band. The suffix follows the item
// list, where cycle 7 (Hi) comes before cycle 6 (Lo).
constexpr Face eq3_band_faces_1[] = {text("80"), text("110"), text("160")};
constexpr Display eq3_band_displays[] = {
    show(25), // 0
    show(25), // 1
    show(40), // 2
    show(25), // 3
    show(0),  // 4
    none,     // 5
    none,     // 6
    none,     // 7
};
// The line at y 14 spans the Mid group, from the left edge of value 1 at 50 to the right edge of
// value 2 at 92 + 40 = 132. Moving or widening either box calls for a new line.
constexpr Item eq3_band_items[] = {
    box(182, 4, 52, 28),
    knob(3, medium, 158, 35),
    knob(0, medium, 25, 35),
    knob(1, medium, 68, 35),
    value(1, 50, 17, 40, 25),
    value(0, 4, 17, 40, 25),
    value(3, 139, 17, 40, 25),
    label(9, 8, 34, "Lo"),
    label(9, 50, 34, "Gain"),
    label(9, 142, 34, "Hi"),
    out(0, 240, 45),
    in(0, 240, 4),
    on(5, 239, 24, 13),
    vline(245, 10, 42),
    knob(4, medium, 202, 35),
    label(9, 184, 41, "Lev"),
    meter(0, 227, 40),
    value(2, 92, 17, 40, 40),
    knob(2, medium, 113, 35),
    label(9, 92, 34, "Freq"),
    label(9, 83, 5, "Mid"),
    hline(50, 14, 82),
    cycle(7, 137, 44, 20, eq3_band_faces_0),
    cycle(6, 4, 44, 20, eq3_band_faces_1),
};

// FltComb: Filter Comb
constexpr Face flt_comb_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                     text("100%")};
constexpr Face flt_comb_faces_1[] = {text("Notch"), text("Peak"), text("Deep")};
constexpr Display flt_comb_displays[] = {
    show(41), // 0
    show(0),  // 1
    none,     // 2
    show(5),  // 3
    show(0),  // 4
    none,     // 5
    show(0),  // 6
    none,     // 7
};
// Here in(2) at y 44 goes with knob 1 and in(1) at y 28 has no knob, the other way round from
// FltClassic, FltNrd and FltMulti. A pitch section copied from one of those would swap the inputs.
constexpr Item flt_comb_items[] = {
    out(0, 240, 45),
    in(0, 240, 4),
    vline(245, 7, 44),
    on(7, 239, 24, 13),
    knob(0, medium, 81, 35),
    value(0, 66, 18, 50, 41),
    knob(1, small, 18, 37),
    in(2, 4, 44),
    label(9, 82, 8, "Freq"),
    hline(9, 47, 22, true),
    label(9, 114, 5, "FB"),
    knob(6, small, 204, 37),
    meter(0, 227, 40),
    knob(3, reset_medium, 125, 5),
    box(182, 4, 52, 28),
    in(1, 4, 28),
    label(9, 17, 28, "Pitch"),
    cycle(2, 42, 44, 25, flt_comb_faces_0),
    label(9, 47, 34, "KBT"),
    label(9, 153, 10, "Type"),
    in(3, 122, 44),
    knob(4, small, 136, 37),
    hline(124, 47, 22, true),
    cycle(5, 149, 20, 30, flt_comb_faces_1),
    label(9, 185, 42, "Lev"),
    label(9, 122, 35, "FB"),
};

// FltNrd: Filter Nord
constexpr Face flt_nord_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                     text("100%")};
// Used by the column of four that steps down by 18 from y 4 to 58. Position is the only link
// between a text and a value, so the order matters.
constexpr Face flt_nord_faces_1[] = {text("BR"), text("HP"), text("BP"), text("LP")};
constexpr Face flt_nord_faces_2[] = {text("12"), text("24")};
// Knob 1, of size reset, has kind 1 as in FltClassic and FltMulti. The small knobs 7 and 9, which
// sit next to inputs, have kind 0.
constexpr Display flt_nord_displays[] = {
    show(35), // 0
    show(1),  // 1
    none,     // 2
    none,     // 3
    show(43), // 4
    none,     // 5
    none,     // 6
    show(0),  // 7
    none,     // 8
    show(0),  // 9
};
// FM Lin pairs in(3) with knob 7, and the lower Res pairs in(4) with knob 9. In both the knob is
// 14 to the right of its jack: 45 and 59, 124 and 138. The upper Res label belongs to knob 4.
constexpr Item flt_nord_items[] = {
    in(1, 4, 59),
    knob(1, reset, 18, 47),
    hline(8, 62, 22, true),
    in(2, 4, 43),
    in(3, 45, 59),
    label(9, 17, 38, "Pitch"),
    knob(7, small, 59, 52),
    hline(50, 62, 22, true),
    label(9, 46, 42, "FM Lin"),
    value(0, 32, 18, 44, 35),
    knob(0, big, 79, 14),
    cycle(2, 83, 57, 25, flt_nord_faces_0),
    label(9, 87, 47, "KBT"),
    label(9, 81, 4, "Freq"),
    column(8, 4, 161, 4, 18, flt_nord_faces_1),
    value(4, 108, 18, 26, 43),
    knob(4, medium, 137, 15),
    toggle(3, 112, 34, 18, "GC"),
    label(9, 139, 5, "Res"),
    box(182, 4, 52, 28),
    row(5, 2, 192, 50, 18, flt_nord_faces_2),
    label(9, 194, 40, "dB/Oct"),
    out(0, 240, 60),
    in(0, 240, 4),
    on(6, 239, 31, 13),
    vline(245, 9, 56),
    in(4, 124, 59),
    knob(9, small, 138, 52),
    hline(128, 62, 22, true),
    label(9, 120, 49, "Res"),
};

// FltMulti: Filter Multi-mode
constexpr Face flt_multi_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                      text("100%")};
constexpr Face flt_multi_faces_1[] = {text("6"), text("12")};
// These entries equal the first seven of flt_nord_displays, and the controls agree as well: KBT is
// 2, GC 3, Res 4, dB/Oct 5 and the power button 6.
constexpr Display flt_multi_displays[] = {
    show(35), // 0
    show(1),  // 1
    none,     // 2
    none,     // 3
    show(43), // 4
    none,     // 5
    none,     // 6
};
// Outputs count from the bottom up: out(0) at y 45 is LP, out(1) at 31 is BP and out(2) at 17 is
// HP. The labels are listed in the opposite order, so match them to jacks by y.
constexpr Item flt_multi_items[] = {
    knob(1, reset, 18, 32),
    in(1, 4, 44),
    in(2, 4, 28),
    hline(8, 47, 22, true),
    label(9, 17, 23, "Pitch"),
    cycle(2, 49, 42, 25, flt_multi_faces_0),
    label(9, 54, 32, "KBT"),
    value(0, 86, 16, 44, 35),
    knob(0, big, 97, 33),
    label(9, 98, 6, "Freq"),
    toggle(3, 128, 40, 18, "GC"),
    knob(4, medium, 150, 35),
    value(4, 148, 16, 26, 43),
    row(5, 2, 186, 16, 18, flt_multi_faces_1),
    label(9, 188, 6, "dB/Oct"),
    in(0, 240, 4),
    out(0, 240, 45),
    out(1, 240, 31),
    out(2, 240, 17),
    label(9, 227, 19, "HP"),
    label(9, 227, 33, "BP"),
    label(9, 227, 47, "LP"),
    on(6, 208, 44, 13),
    vline(245, 13, 34),
    label(9, 153, 6, "Res"),
};

// FltPhase: Filter Phase
constexpr Face flt_phase_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                      text("100%")};
constexpr Face flt_phase_faces_1[] = {text("Notch"), text("Peak"), text("Deep")};
// Related parameters aren't neighbours: Spread is 5 and its input knob 2, while FB is 3 and its
// input knob 8.
constexpr Display flt_phase_displays[] = {
    show(0),  // 0
    show(39), // 1
    show(0),  // 2
    show(5),  // 3
    show(3),  // 4
    show(0),  // 5
    none,     // 6
    show(0),  // 7
    show(0),  // 8
    none,     // 9
    none,     // 10
};
// Parameter 4 is both the value box at 164 and the stacked control at 184, so both must name it.
// Jack numbers don't give knob numbers: in(1) goes with knob 0, in(2) with knob 2 and in(3) with
// knob 8, while in(4) is a second pitch input without a knob.
constexpr Item flt_phase_items[] = {
    out(0, 240, 60),
    box(182, 4, 52, 28),
    in(0, 240, 4),
    on(6, 239, 31, 13),
    vline(245, 12, 54),
    knob(5, medium, 91, 21),
    in(2, 81, 59),
    knob(2, small, 95, 52),
    hline(86, 62, 22, true),
    label(9, 87, 11, "Spread"),
    in(3, 122, 59),
    value(1, 37, 24, 44, 39),
    knob(1, big, 48, 41),
    in(1, 4, 59),
    knob(0, small, 18, 52),
    hline(9, 62, 22, true),
    label(9, 50, 14, "Freq"),
    label(9, 17, 43, "Pitch"),
    cycle(10, 4, 25, 25, flt_phase_faces_0),
    knob(8, small, 136, 52),
    hline(124, 62, 22, true),
    cycle(9, 149, 20, 30, flt_phase_faces_1),
    in(4, 4, 43),
    label(9, 153, 10, "Type"),
    label(9, 9, 15, "KBT"),
    value(4, 164, 57, 17, 3),
    stacked(4, 184, 50),
    label(9, 157, 47, "Notch"),
    knob(3, reset_medium, 125, 15),
    label(9, 130, 6, "FB"),
    knob(7, small, 203, 52),
    meter(0, 227, 55),
    label(9, 200, 42, "Level"),
    label(9, 80, 49, "Spr"),
    label(9, 121, 49, "FB"),
};

// FltVoice: Filter Voice
constexpr Display flt_voice_displays[] = {
    show(78), // 0
    show(78), // 1
    show(78), // 2
    show(0),  // 3
    show(0),  // 4
    show(0),  // 5
    show(5),  // 6
    show(0),  // 7
    show(5),  // 8
    none,     // 9
};
// Parameters 0, 1 and 2 repeat one group every 37 units, with value boxes at 102, 139 and 176 and
// stacked controls at 120, 157 and 194. The vertical lines at 97 and 209 set this section apart
// from Freq and Res on the left and Level on the right.
constexpr Item flt_voice_items[] = {
    out(0, 240, 45),
    in(0, 240, 4),
    on(9, 239, 24, 13),
    vline(245, 11, 44),
    value(1, 139, 15, 17, 78),
    stacked(1, 157, 12),
    value(2, 176, 15, 17, 78),
    stacked(2, 194, 12),
    value(0, 102, 15, 17, 78),
    stacked(0, 120, 12),
    knob(4, big, 164, 33),
    knob(6, reset_medium, 42, 29),
    in(2, 4, 44),
    knob(7, small, 18, 37),
    hline(8, 47, 22, true),
    label(9, 42, 19, "Freq"),
    vline(97, 5, 50),
    knob(8, reset_medium, 70, 29),
    label(9, 73, 19, "Res"),
    in(1, 124, 44),
    knob(5, small, 138, 37),
    hline(128, 47, 22, true),
    knob(3, small, 215, 14),
    label(9, 213, 4, "Level"),
    label(9, 122, 3, "Vowel navigator"),
    vline(209, 5, 50),
    meter(0, 230, 40),
};

// The unnamed namespace lets this array share the name table with the one for envelopes. The
// strings are typed by hand or tool, not derived from the array names, so the compiler won't
// notice a mismatch such as a row named for one filter with the items of another.
constexpr Panel table[] = {
    {"FLT_STATIC", 54, 3, flt_static_displays, flt_static_items},
    {"FLT_CLASSIC", 92, 4, flt_classic_displays, flt_classic_items},
    {"FLT_HP", 134, 2, flt_hp_displays, flt_hp_items},
    {"FLT_LP", 87, 2, flt_lp_displays, flt_lp_items},
    {"EQ_PEAK", 103, 4, eq_peak_displays, eq_peak_items},
    {"VOCODER", 108, 8, vocoder_displays, vocoder_items},
    {"WAH_WAH", 125, 2, wah_wah_displays, wah_wah_items},
    {"EQ2_BAND", 32, 3, eq2_band_displays, eq2_band_items},
    {"EQ3_BAND", 33, 4, eq3_band_displays, eq3_band_items},
    {"FLT_COMB", 162, 4, flt_comb_displays, flt_comb_items},
    {"FLT_NORD", 51, 5, flt_nord_displays, flt_nord_items},
    {"FLT_MULTI", 49, 4, flt_multi_displays, flt_multi_items},
    {"FLT_PHASE", 102, 5, flt_phase_displays, flt_phase_items},
    {"FLT_VOICE", 45, 4, flt_voice_displays, flt_voice_items},
};

} // namespace

std::span<const Panel> filter() {
    // Returns a view of the fourteen rows, not a copy, in the order listed above.
    return table;
}

} // namespace kelplugin::editor::panels::records
