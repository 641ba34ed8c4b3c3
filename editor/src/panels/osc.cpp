// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// DrumSynth: Drum Synthesizer
constexpr Face drum_synth_faces_0[] = {text("HP"), text("BP"), text("LP")};
// Slots 2, 3, 9 and 12 share show(58), and these are the four knobs labelled Dcy. A show entry
// does not need a value item beside it: only slots 0 and 1 have one on this panel.
constexpr Display drum_synth_displays[] = {
    show(52), // 0
    show(53), // 1
    show(58), // 2
    show(58), // 3
    show(0),  // 4
    show(0),  // 5
    show(36), // 6
    show(0),  // 7
    show(0),  // 8
    show(58), // 9
    none,     // 10
    show(0),  // 11
    show(58), // 12
    show(0),  // 13
    show(0),  // 14
    none,     // 15
};
// The number of an input is separate from its height on the panel: Trig is input 0 at y 26, Pitch
// is input 2 at y 67 and Vel is input 1 at y 105. Each label sits 9 above its input, which is how
// the names can be matched to the numbers. In the column, the 3 must equal the number of faces in
// drum_synth_faces_0.
constexpr Item drum_synth_items[] = {
    knob(0, medium, 34, 43),
    knob(1, medium, 34, 95),
    knob(2, medium, 63, 43),
    knob(3, medium, 63, 95),
    knob(4, medium, 92, 43),
    knob(5, medium, 92, 95),
    knob(6, medium, 126, 48),
    knob(7, medium, 153, 48),
    knob(8, medium, 180, 48),
    knob(9, medium, 207, 48),
    column(10, 3, 231, 30, 18, drum_synth_faces_0),
    knob(11, medium, 126, 95),
    knob(12, medium, 153, 95),
    knob(13, medium, 184, 95),
    knob(14, medium, 211, 95),
    value(0, 25, 27, 40, 52),
    value(1, 25, 80, 40, 53),
    box(157, 4, 64, 21),
    in(0, 4, 26),
    in(1, 4, 105),
    in(2, 4, 67),
    lamp(0, 6, 39),
    hline(209, 26, 40),
    out(0, 240, 105),
    toggle(15, 239, 90, 13, "On"),
    label(9, 66, 33, "Dcy"),
    label(9, 94, 33, "Lev"),
    hline(209, 27, 40),
    label(9, 127, 38, "Freq"),
    label(9, 155, 38, "Res"),
    label(9, 182, 38, "Swp"),
    label(9, 208, 38, "Dcy"),
    label(9, 126, 10, "Preset"),
    label(9, 127, 85, "Amt"),
    label(9, 155, 85, "Dcy"),
    label(9, 184, 85, "Click"),
    label(9, 210, 85, "Noise"),
    label(9, 4, 17, "Trig"),
    label(9, 4, 96, "Vel"),
    label(9, 4, 58, "Pitch"),
    label(9, 94, 85, "Lev"),
    label(9, 66, 85, "Dcy"),
};

// OscMaster: Osc Master
constexpr Face osc_master_faces_0[] = {text("Semi"), text("Freq"), text("Fac")};
// A text face carries no number, so its position is all that can tie it to a setting. Reordering
// the entries would change which word goes with which setting.
constexpr Face osc_master_faces_1[] = {text("Off"), text("On")};
// The extra arguments of show(49, 1, 3) are slots too: 1 is the Cent knob and 3 is the
// Semi/Freq/Fac cycle, so the pitch reading depends on three slots. If a slot is inserted or
// moved, these arguments need the same shift as the items.
constexpr Display osc_master_displays[] = {
    show(49, 1, 3), // 0
    show(42),       // 1
    none,           // 2
    none,           // 3
    show(0),        // 4
};
// Slots 0 to 4 each have one control here, while value(0, ...) is a second item on slot 0 that
// shows the reading of the big knob. The hline starts at x 7 and runs 22 across, linking input 1
// at x 4 with the small knob of slot 4 at x 18.
constexpr Item osc_master_items[] = {
    knob(4, small, 18, 22),
    in(1, 4, 29),
    in(0, 4, 13),
    hline(7, 33, 22, true),
    knob(1, reset_medium, 130, 14),
    knob(0, big, 102, 18),
    out(0, 240, 30),
    label(9, 55, 31, "KBT"),
    value(0, 46, 14, 50, 49),
    label(9, 17, 13, "Pitch"),
    label(9, 131, 6, "Cent"),
    cycle(3, 98, 4, 30, osc_master_faces_0),
    cycle(2, 74, 29, 20, osc_master_faces_1),
    label(9, 230, 20, "Pitch"),
};

// OscString: Osc String
constexpr Face osc_string_faces_0[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
// KBT faces, used by the cycle on slot 2; the four-way pitch unit faces belong to slot 4.
constexpr Face osc_string_faces_1[] = {text("Off"), text("On")};
// The unit cycle is slot 4 here, not 3 as in OscMaster, because the small pitch knob takes slot 3.
// That is why the last argument of show is 4.
constexpr Display osc_string_displays[] = {
    show(49, 1, 4), // 0
    show(42),       // 1
    none,           // 2
    show(0),        // 3
    none,           // 4
    show(0),        // 5
    show(0),        // 6
    none,           // 7
};
// The four plain lines of length 11 close a square: the sides at x 240 and 250 and the edges at y
// 17 and 27 meet because a length counts its first point (240 + 11 - 1 = 250). The two vlines at x
// 245, its middle, tie it to input 0 above and output 0 below, so all six must move together.
constexpr Item osc_string_items[] = {
    in(1, 4, 13),
    in(2, 4, 29),
    knob(3, small, 18, 22),
    hline(8, 32, 22, true),
    value(0, 46, 14, 50, 49),
    label(9, 17, 13, "Pitch"),
    knob(0, big, 102, 18),
    cycle(4, 98, 4, 30, osc_string_faces_0),
    label(9, 131, 6, "Cent"),
    knob(1, reset_medium, 130, 14),
    knob(5, medium, 164, 20),
    label(9, 55, 31, "KBT"),
    cycle(2, 74, 29, 20, osc_string_faces_1),
    hline(240, 17, 11),
    hline(240, 27, 11),
    label(9, 161, 9, "Decay"),
    knob(6, medium, 195, 20),
    vline(245, 8, 10),
    vline(250, 17, 11),
    vline(240, 17, 11),
    label(9, 195, 9, "Damp"),
    out(0, 240, 30),
    in(0, 240, 4),
    vline(245, 27, 10),
    on(7, 224, 29, 13),
};

// Noise: Noise
constexpr Display noise_displays[] = {
    show(0), // 0
    none,    // 1
};
// One knob covers both names: White at x 101 and Colored at x 153 stand on either side of the knob
// at x 129, so neither label has a slot of its own.
constexpr Item noise_items[] = {
    knob(0, medium, 129, 5),      out(0, 240, 15),   label(9, 101, 18, "White"),
    label(9, 153, 18, "Colored"), on(1, 239, 2, 13),
};

// OscA: Osc A
constexpr Face osc_a_faces_0[] = {icon(1), icon(2), icon(3), icon(4), icon(5), icon(6)};
// Used by the KBT cycle on slot 2, not by the waveform row, which takes the six icons.
constexpr Face osc_a_faces_1[] = {text("Off"), text("On")};
constexpr Face osc_a_faces_2[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
// Slots 4, 5 and 6 are none because they belong to the row, the on button and the unit cycle. In
// all the panels here, knobs and stacked controls have a show entry and the other slot controls
// have none. The unit cycle comes last, so the pitch reading names slot 6.
constexpr Display osc_a_displays[] = {
    show(49, 1, 6), // 0
    show(42),       // 1
    none,           // 2
    show(0),        // 3
    none,           // 4
    none,           // 5
    none,           // 6
};
// The second argument of row is the number of cells and must match the six icons of osc_a_faces_0.
// Its first argument, 4, is the slot that all six cells share, so the row takes one slot and not
// six.
constexpr Item osc_a_items[] = {
    in(1, 4, 29),
    knob(3, small, 18, 22),
    hline(7, 32, 22, true),
    in(0, 4, 13),
    knob(0, big, 98, 18),
    knob(1, reset_medium, 126, 14),
    label(9, 51, 31, "KBT"),
    row(4, 6, 148, 4, 18, osc_a_faces_0),
    out(0, 240, 30),
    on(5, 224, 29, 13),
    value(0, 42, 14, 50, 49),
    label(9, 17, 13, "Pitch"),
    cycle(2, 70, 29, 20, osc_a_faces_1),
    label(9, 127, 6, "Cent"),
    cycle(6, 94, 4, 30, osc_a_faces_2),
};

// OscB: Osc B
constexpr Face osc_b_faces_0[] = {icon(1), icon(2), icon(3), icon(4), icon(11)};
// The fifth waveform above is icon(11), not icon(5): an icon number names a picture, while the
// position in the array names the choice. The two need not agree.
constexpr Face osc_b_faces_1[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_b_faces_2[] = {text("FM Lin"), text("FM Trk")};
constexpr Face osc_b_faces_3[] = {text("Off"), text("On")};
// Slot 6, the Shape knob, uses show(18), and the value item for slot 6 ends in 18 to match. Slots
// 3, 5 and 7 are the small knobs beside inputs 1, 3 and 4.
constexpr Display osc_b_displays[] = {
    show(49, 1, 4), // 0
    show(42),       // 1
    none,           // 2
    show(0),        // 3
    none,           // 4
    show(0),        // 5
    show(18),       // 6
    show(0),        // 7
    none,           // 8
    none,           // 9
    none,           // 10
};
// Three lines form one path from the Shape knob up to the waveform row: the hline at y 36 covers x
// 210 to 223, the vline at x 221 covers y 22 to 36, and the hline at y 21 goes on from x 221.
// Moving one of them alone breaks the path. Sync is input 2 on this panel.
constexpr Item osc_b_items[] = {
    in(2, 4, 17),
    in(0, 4, 43),
    in(1, 4, 59),
    knob(3, small, 18, 52),
    hline(8, 62, 22, true),
    knob(0, big, 50, 48),
    knob(1, reset_medium, 78, 44),
    in(3, 115, 59),
    knob(5, small, 129, 52),
    hline(118, 62, 22, true),
    hline(221, 21, 26, true),
    label(9, 107, 17, "KBT"),
    knob(6, medium, 188, 26),
    in(4, 180, 59),
    knob(7, small, 194, 52),
    hline(183, 62, 22, true),
    row(8, 5, 165, 4, 18, osc_b_faces_0),
    out(0, 240, 60),
    on(9, 224, 59, 13),
    value(0, 48, 15, 50, 49),
    cycle(4, 47, 34, 30, osc_b_faces_1),
    label(9, 17, 43, "Pitch"),
    hline(210, 36, 14, true),
    label(9, 22, 19, "Sync"),
    label(9, 160, 23, "Shape"),
    value(6, 159, 33, 26, 18),
    cycle(10, 114, 38, 36, osc_b_faces_2),
    label(9, 79, 36, "Cent"),
    cycle(2, 126, 15, 20, osc_b_faces_3),
    vline(221, 22, 15, true),
};

// OscC: Osc C
constexpr Face osc_c_faces_0[] = {text("FM Lin"), text("FM Trk")};
constexpr Face osc_c_faces_1[] = {icon(1), icon(2), icon(3), icon(4), icon(5), icon(6)};
constexpr Face osc_c_faces_2[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_c_faces_3[] = {text("Off"), text("On")};
// Slots 0 to 3 match OscMaster, so the pitch reading again names slots 1 and 3. After them the
// order differs: slot 4 is the small knob by input 2, and slot 7 is the small pitch knob.
constexpr Display osc_c_displays[] = {
    show(49, 1, 3), // 0
    show(42),       // 1
    none,           // 2
    none,           // 3
    show(0),        // 4
    none,           // 5
    none,           // 6
    show(0),        // 7
};
// The leading 0 of selector is not display slot 0. All eight slots already have a control, and
// slot 0 is the big pitch knob. The 6 after it must equal the number of icons in osc_c_faces_1.
// Inputs are also numbered differently from OscB: Sync is input 1 here, and the small pitch knob
// sits beside input 0.
constexpr Item osc_c_items[] = {
    in(3, 4, 13),
    value(0, 46, 14, 50, 49),
    knob(0, big, 102, 18),
    knob(1, reset_medium, 129, 14),
    in(1, 158, 29),
    in(2, 182, 29),
    knob(4, small, 196, 22),
    hline(184, 32, 22, true),
    cycle(6, 181, 5, 36, osc_c_faces_0),
    selector(0, 6, 220, 4, 31, 22, osc_c_faces_1),
    on(5, 224, 29, 13),
    out(0, 240, 30),
    label(9, 55, 31, "KBT"),
    cycle(3, 98, 4, 30, osc_c_faces_2),
    label(9, 17, 13, "Pitch"),
    label(9, 130, 6, "Cent"),
    label(9, 155, 17, "Sync"),
    in(0, 4, 29),
    knob(7, small, 18, 22),
    hline(8, 32, 22, true),
    cycle(2, 74, 29, 20, osc_c_faces_3),
};

// OscD: Osc D
constexpr Face osc_d_faces_0[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_d_faces_1[] = {icon(1), icon(2), icon(3), icon(4), icon(5), icon(6)};
constexpr Face osc_d_faces_2[] = {text("Off"), text("On")};
// There is no small pitch knob here, so slot 4 is the on button and holds none.
constexpr Display osc_d_displays[] = {
    show(49, 1, 3), // 0
    show(42),       // 1
    none,           // 2
    none,           // 3
    none,           // 4
};
// The low panel leaves little height, so the controls stand side by side and the slot 1 knob uses
// reset with the label F, where the taller oscillators use reset_medium with Cent. Its slot and
// show(42) stay the same, so the pitch reading still works from slots 1 and 3.
constexpr Item osc_d_items[] = {
    label(9, 17, 16, "Pitch"),
    label(9, 43, 16, "KBT"),
    value(0, 83, 8, 50, 49),
    knob(0, medium, 161, 5),
    cycle(3, 134, 9, 25, osc_d_faces_0),
    knob(1, reset, 185, 3),
    selector(0, 6, 205, 4, 31, 22, osc_d_faces_1),
    out(0, 240, 15),
    on(4, 239, 2, 13),
    in(0, 4, 15),
    label(9, 182, 3, "F"),
    cycle(2, 61, 14, 20, osc_d_faces_2),
};

// OscPM: Osc Phase Mod
constexpr Face osc_pm_faces_0[] = {icon(1), icon(2)};
// Shared in content with other oscillators but kept per panel, so a change to these units affects
// only the cycle on slot 3 of OscPM.
constexpr Face osc_pm_faces_1[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_pm_faces_2[] = {text("Off"), text("On")};
// Slot 4 is the small knob by the Phase Mod input and slot 6 the small pitch knob. Both use
// show(0) and neither has a value item.
constexpr Display osc_pm_displays[] = {
    show(49, 1, 3), // 0
    show(42),       // 1
    none,           // 2
    none,           // 3
    show(0),        // 4
    none,           // 5
    show(0),        // 6
};
// The selector has two choices, matching the two icons in osc_pm_faces_0; as in OscC, its leading
// 0 is not the slot of the pitch knob. Phase and Mod are two labels stacked at y 4 and y 13 to
// name one control, the small knob of slot 4 fed from input 2.
constexpr Item osc_pm_items[] = {
    in(3, 4, 13),
    value(0, 46, 14, 50, 49),
    knob(0, big, 102, 18),
    knob(1, reset_medium, 130, 14),
    in(1, 158, 29),
    in(2, 182, 29),
    knob(4, small, 196, 22),
    hline(186, 32, 22, true),
    label(9, 17, 13, "Pitch"),
    selector(0, 2, 220, 4, 31, 22, osc_pm_faces_0),
    on(5, 224, 29, 13),
    out(0, 240, 30),
    label(9, 55, 31, "KBT"),
    cycle(3, 98, 4, 30, osc_pm_faces_1),
    label(9, 186, 4, "Phase"),
    label(9, 131, 6, "Cent"),
    label(9, 155, 17, "Sync"),
    in(0, 4, 29),
    knob(6, small, 18, 22),
    hline(8, 32, 22, true),
    label(9, 190, 13, "Mod"),
    cycle(2, 74, 29, 20, osc_pm_faces_2),
};

// Operator: FM Operator
constexpr Face operator_faces_0[] = {text("Ratio"), text("Fixed")};
constexpr Face operator_faces_1[] = {text("Off"), text("On")};
// Curve names for the R-Depth side, slot 20.
constexpr Face operator_faces_2[] = {text("-Lin"), text("-Exp"), text("+Exp"), text("+Lin")};
// Curve names for the L-Depth side, slot 18. The texts equal those of the other side, but each
// cycle has its own array, so a change to one must be repeated to keep the sides alike.
constexpr Face operator_faces_3[] = {text("-Lin"), text("-Exp"), text("+Exp"), text("+Lin")};
// Slot 3 is the Coarse knob; its show(51, 4, 2) also names Fine in slot 4 and the Ratio/Fixed
// cycle in slot 2. Fine has no value item of its own, since its effect is read in the Coarse
// reading. Slots 8 to 15 alternate rate and level: R1, L1, R2, L2, up to L4.
constexpr Display operator_displays[] = {
    none,           // 0
    none,           // 1
    none,           // 2
    show(51, 4, 2), // 3
    show(2),        // 4
    show(13),       // 5
    show(2),        // 6
    show(2),        // 7
    show(2),        // 8
    show(2),        // 9
    show(2),        // 10
    show(2),        // 11
    show(2),        // 12
    show(2),        // 13
    show(2),        // 14
    show(2),        // 15
    show(2),        // 16
    show(34),       // 17
    none,           // 18
    show(2),        // 19
    none,           // 20
    show(2),        // 21
    show(2),        // 22
    none,           // 23
    none,           // 24
};
// For slots 8 to 15, each value sits 1 left of its knob and 16 above it: slot 8 has its knob at
// (38, 99) and its value at (37, 83). A rate and its level are 26 apart and the next pair starts
// 29 further on, so the knobs read as four pairs. Inputs are not numbered downwards: Pitch, the
// topmost on the left, is input 6, and Freq below it is input 0.
constexpr Item operator_items[] = {
    knob(8, medium, 38, 99),
    knob(9, medium, 64, 99),
    knob(10, medium, 93, 99),
    knob(11, medium, 119, 99),
    knob(12, medium, 148, 99),
    knob(13, medium, 174, 99),
    knob(14, medium, 203, 99),
    knob(15, medium, 229, 99),
    value(8, 37, 83, 22, 2),
    value(9, 63, 83, 22, 2),
    value(10, 92, 83, 22, 2),
    value(11, 118, 83, 22, 2),
    value(12, 147, 83, 22, 2),
    value(13, 173, 83, 22, 2),
    value(14, 202, 83, 22, 2),
    value(15, 228, 83, 22, 2),
    label(9, 69, 74, "L1"),
    label(9, 44, 74, "R1"),
    label(9, 98, 74, "R2"),
    label(9, 179, 74, "L3"),
    label(9, 124, 74, "L2"),
    label(9, 153, 74, "R3"),
    label(9, 233, 74, "L4"),
    box(87, 43, 85, 28),
    label(9, 207, 74, "R4"),
    in(6, 4, 23),
    in(0, 4, 49),
    label(9, 4, 41, "Freq"),
    label(9, 4, 15, "Pitch"),
    toggle(1, 60, 20, 25, "Sync"),
    value(3, 89, 20, 50, 51),
    cycle(2, 97, 4, 36, operator_faces_0),
    knob(3, medium, 146, 15),
    knob(4, medium, 176, 15),
    label(9, 142, 6, "Coarse"),
    label(9, 178, 6, "Fine"),
    value(5, 204, 19, 15, 13),
    stacked(5, 221, 16),
    in(1, 240, 19),
    label(9, 237, 11, "FM"),
    label(9, 202, 6, "Detune"),
    value(6, 181, 54, 15, 2),
    stacked(6, 198, 51),
    value(7, 217, 54, 15, 2),
    stacked(7, 234, 51),
    label(9, 182, 43, "Vel"),
    label(9, 208, 43, "RateScale"),
    label(9, 34, 15, "KBT"),
    cycle(0, 32, 24, 20, operator_faces_1),
    in(2, 4, 75),
    label(9, 4, 66, "Gate"),
    lamp(0, 17, 77),
    toggle(24, 36, 55, 18, "KB"),
    value(16, 5, 126, 11, 2),
    stacked(16, 18, 123),
    label(9, 4, 115, "AMod"),
    knob(22, medium, 211, 155),
    value(22, 210, 139, 22, 2),
    label(9, 205, 129, "OutLev"),
    out(0, 240, 165),
    box(103, 127, 63, 24),
    value(21, 170, 162, 20, 2),
    stacked(21, 193, 155),
    label(9, 151, 152, "R-Depth"),
    cycle(20, 142, 164, 25, operator_faces_2),
    value(19, 102, 162, 20, 2),
    stacked(19, 125, 155),
    label(9, 83, 152, "L-Depth"),
    cycle(18, 74, 164, 25, operator_faces_3),
    value(17, 30, 158, 24, 34),
    stacked(17, 57, 155),
    label(9, 35, 144, "BrPoint"),
    in(4, 4, 142),
    in(5, 4, 165),
    label(9, 4, 156, "Vel"),
    in(3, 4, 100),
    label(9, 4, 91, "Note"),
    on(23, 239, 150, 13),
};

// OscDual: Osc Dual
constexpr Face osc_dual_faces_0[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
// For the KBT cycle on slot 2.
constexpr Face osc_dual_faces_1[] = {text("Off"), text("On")};
// For the Soft cycle on slot 13, which has the same two words as KBT but its own array.
constexpr Face osc_dual_faces_2[] = {text("Off"), text("On")};
// The numbering follows neither rows nor columns. The upper row uses slots 6, 11 and 5 from left
// to right, the lower row slots 12, 8 and 7, and Sub is slot 9. Check the position of a knob in
// the items before changing an entry here.
constexpr Display osc_dual_displays[] = {
    show(49, 1, 4), // 0
    show(42),       // 1
    none,           // 2
    show(0),        // 3
    none,           // 4
    show(0),        // 5
    show(0),        // 6
    show(0),        // 7
    show(22),       // 8
    show(0),        // 9
    none,           // 10
    show(18),       // 11
    show(0),        // 12
    none,           // 13
};
// Two rows share the right half: input 3 with PW and Lvl above, input 4 with Phase and Lvl below.
// The hline at y 38 parts them, covering x 123 to 215 and so ending right beside the vline at x
// 216, which spans both rows from y 18 to 57.
constexpr Item osc_dual_items[] = {
    in(2, 4, 17),
    in(0, 4, 43),
    in(1, 4, 59),
    knob(3, small, 18, 52),
    hline(8, 62, 22, true),
    knob(0, big, 50, 48),
    knob(1, reset_medium, 78, 44),
    in(3, 124, 22),
    knob(6, small, 138, 15),
    hline(127, 25, 22, true),
    knob(5, medium, 189, 13),
    label(9, 103, 33, "KBT"),
    knob(8, medium, 161, 50),
    label(9, 158, 41, "Phase"),
    vline(216, 18, 40),
    in(4, 124, 59),
    knob(7, medium, 189, 50),
    out(0, 240, 60),
    on(10, 224, 59, 13),
    value(0, 48, 17, 50, 49),
    cycle(4, 48, 34, 30, osc_dual_faces_0),
    label(9, 17, 43, "Pitch"),
    label(9, 79, 36, "Cent"),
    label(9, 22, 19, "Sync"),
    label(9, 163, 4, "PW"),
    knob(9, medium, 225, 13),
    label(9, 222, 4, "Sub"),
    hline(123, 38, 93),
    knob(12, small, 138, 52),
    hline(126, 62, 22, true),
    label(9, 227, 36, "Soft"),
    knob(11, medium, 161, 13),
    label(9, 187, 4, "Lvl"),
    label(9, 187, 41, "Lvl"),
    cycle(2, 101, 42, 20, osc_dual_faces_1),
    cycle(13, 226, 45, 20, osc_dual_faces_2),
};

// OscPerc: Osc Percussion
constexpr Face osc_perc_faces_0[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_perc_faces_1[] = {text("Off"), text("On")};
// For the Punch cycle on slot 7.
constexpr Face osc_perc_faces_2[] = {text("Off"), text("On")};
// The unit cycle is slot 2 and KBT slot 3, the reverse of OscMaster. The pitch reading therefore
// names slots 1 and 2; copying 1 and 3 from OscMaster would point it at KBT.
constexpr Display osc_perc_displays[] = {
    show(49, 1, 2), // 0
    show(42),       // 1
    none,           // 2
    none,           // 3
    show(0),        // 4
    show(0),        // 5
    show(0),        // 6
    none,           // 7
    none,           // 8
};
// Trig is input 2 and stands at x 44, to the right of the pitch inputs. This pushes the pitch
// reading to x 66 and the big knob to x 121, further right than in OscMaster.
constexpr Item osc_perc_items[] = {
    in(0, 4, 13),
    in(1, 4, 29),
    knob(4, small, 18, 22),
    hline(8, 32, 22, true),
    label(9, 175, 10, "Dcy"),
    in(2, 44, 29),
    label(9, 45, 20, "Trig"),
    value(0, 66, 14, 50, 49),
    label(9, 75, 31, "KBT"),
    cycle(2, 117, 4, 30, osc_perc_faces_0),
    knob(0, big, 121, 18),
    knob(1, reset_medium, 149, 14),
    knob(5, medium, 173, 20),
    knob(6, medium, 197, 20),
    cycle(3, 94, 29, 20, osc_perc_faces_1),
    out(0, 240, 30),
    on(8, 224, 29, 13),
    label(9, 17, 13, "Pitch"),
    label(9, 197, 10, "Click"),
    label(9, 149, 6, "Cent"),
    label(9, 225, 4, "Punch"),
    cycle(7, 228, 13, 20, osc_perc_faces_2),
};

// DXRouter: DX style router
constexpr Display dx_router_displays[] = {
    show(3), // 0
    show(2), // 1
};
// Inputs and outputs come in pairs 37 apart: pair n has its input at x 7 + 37n and its output at x
// 21 + 37n, so pair 5 lies at 192 and 206. The printed numbers start at 1, so label 6 means input
// 5 and output 5. Output 6 is Main and has no matching input.
constexpr Item dx_router_items[] = {
    in(0, 7, 75),
    in(1, 44, 75),
    in(2, 81, 75),
    in(3, 118, 75),
    in(4, 155, 75),
    out(0, 21, 75),
    out(1, 58, 75),
    out(2, 95, 75),
    out(3, 132, 75),
    out(4, 169, 75),
    in(5, 192, 75),
    out(5, 206, 75),
    out(6, 240, 75),
    box(112, 4, 139, 67),
    stacked(1, 33, 37),
    label(9, 220, 77, "Main"),
    value(0, 60, 40, 20, 3),
    value(1, 10, 40, 20, 2),
    stacked(0, 83, 37),
    label(9, 57, 28, "Algorithm"),
    label(9, 6, 28, "Feedback"),
    label(9, 4, 77, "1"),
    label(9, 39, 77, "2"),
    label(9, 76, 77, "3"),
    label(9, 112, 77, "4"),
    label(9, 150, 77, "5"),
    label(9, 187, 77, "6"),
};

// MetNoise: Metallic noise oscillator
constexpr Display met_noise_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
    show(0), // 3
    show(0), // 4
};
// The slot order runs against the layout: Freq on the left is slot 1, with input 0 and the small
// knob of slot 3 before it, while Color on the right is slot 0, with input 1 and slot 4. Pairing
// input 0 with slot 0 would mix up the two groups.
constexpr Item met_noise_items[] = {
    knob(0, medium, 187, 5),
    on(2, 239, 2, 13),
    in(0, 66, 14),
    label(9, 209, 4, "Color"),
    out(0, 240, 15),
    knob(1, medium, 103, 5),
    label(9, 125, 4, "Freq"),
    knob(3, small, 80, 7),
    hline(72, 17, 22, true),
    in(1, 150, 14),
    knob(4, small, 164, 7),
    hline(155, 17, 22, true),
};

// OscNoise: Noise oscillator
constexpr Face osc_noise_faces_0[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_noise_faces_1[] = {text("Off"), text("On")};
// The first five slots match OscString, including the unit cycle in slot 4. Slot 5 is the small
// knob by input 2, slot 6 is Width and slot 7 the on button.
constexpr Display osc_noise_displays[] = {
    show(49, 1, 4), // 0
    show(42),       // 1
    none,           // 2
    show(0),        // 3
    none,           // 4
    show(0),        // 5
    show(0),        // 6
    none,           // 7
};
// Width is a big knob, like pitch, but has no value item; slot 0 alone has a reading on this
// panel.
constexpr Item osc_noise_items[] = {
    knob(6, big, 195, 18),
    on(7, 224, 29, 13),
    out(0, 240, 30),
    label(9, 180, 8, "Width"),
    in(1, 4, 29),
    knob(3, small, 18, 22),
    hline(7, 32, 22, true),
    in(0, 4, 13),
    knob(0, big, 102, 18),
    knob(1, reset_medium, 130, 14),
    label(9, 17, 13, "Pitch"),
    value(0, 46, 14, 50, 49),
    label(9, 131, 6, "Cent"),
    in(2, 159, 29),
    knob(5, small, 173, 22),
    hline(162, 32, 22, true),
    cycle(4, 98, 4, 30, osc_noise_faces_0),
    cycle(2, 74, 29, 20, osc_noise_faces_1),
    label(9, 55, 31, "KBT"),
    box(220, 4, 31, 22),
};

// OscShpA: Osc Shape A
constexpr Face osc_shp_a_faces_0[] = {icon(18), icon(19), icon(20), icon(21), icon(14), icon(16)};
// The waveform icons above are not in number order: after 18 to 21 come 14 and 16. The order of
// the array sets the order of the row.
constexpr Face osc_shp_a_faces_1[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_shp_a_faces_2[] = {text("FM Lin"), text("FM Trk")};
constexpr Face osc_shp_a_faces_3[] = {text("Off"), text("On")};
// Slot 7 is the Shape knob with show(18), repeated by its value item. Slot 6, between two knobs,
// is the FM cycle and must stay none.
constexpr Display osc_shp_a_displays[] = {
    show(49, 1, 4), // 0
    show(42),       // 1
    none,           // 2
    show(0),        // 3
    none,           // 4
    show(0),        // 5
    none,           // 6
    show(18),       // 7
    show(0),        // 8
    none,           // 9
    none,           // 10
};
// The row holds six choices on slot 9. Slot 8 is the small knob beside input 4, below the Shape
// knob, and is a separate slot from Shape itself.
constexpr Item osc_shp_a_items[] = {
    in(2, 4, 17),
    in(0, 4, 43),
    in(1, 4, 59),
    knob(3, small, 18, 52),
    hline(8, 62, 22, true),
    knob(0, big, 50, 48),
    knob(1, reset_medium, 78, 44),
    in(3, 115, 59),
    knob(5, small, 129, 52),
    hline(121, 62, 22, true),
    box(213, 24, 38, 22),
    label(9, 104, 19, "KBT"),
    knob(7, medium, 188, 25),
    in(4, 180, 59),
    knob(8, small, 194, 52),
    hline(183, 62, 22, true),
    row(9, 6, 148, 4, 18, osc_shp_a_faces_0),
    out(0, 240, 60),
    on(10, 224, 59, 13),
    value(0, 48, 17, 50, 49),
    cycle(4, 47, 34, 30, osc_shp_a_faces_1),
    label(9, 17, 43, "Pitch"),
    label(9, 79, 36, "Cent"),
    label(9, 22, 19, "Sync"),
    label(9, 159, 21, "Shape"),
    value(7, 159, 31, 26, 18),
    cycle(6, 114, 38, 36, osc_shp_a_faces_2),
    cycle(2, 123, 17, 20, osc_shp_a_faces_3),
};

// OscShpB: Osc Shape B
constexpr Face osc_shp_b_faces_0[] = {text("Semi"), text("Freq"), text("Fac"), text("Part")};
constexpr Face osc_shp_b_faces_1[] = {text("FM Lin"), text("FM Trk")};
// Eight choices against the six of OscShpA, with icons 15 and 17 added. Icon 16 thus moves from
// position 5 to position 6, so a position from one panel cannot be used for the other.
constexpr Face osc_shp_b_faces_2[] = {icon(18), icon(19), icon(20), icon(21),
                                      icon(14), icon(15), icon(16), icon(17)};
constexpr Face osc_shp_b_faces_3[] = {text("Off"), text("On")};
// The Shape reading uses show(19), unlike the show(18) of OscShpA, so the two Shape entries are
// not interchangeable. The FM cycle is last, in slot 9.
constexpr Display osc_shp_b_displays[] = {
    show(49, 1, 4), // 0
    show(42),       // 1
    none,           // 2
    show(0),        // 3
    none,           // 4
    show(0),        // 5
    show(19),       // 6
    show(0),        // 7
    none,           // 8
    none,           // 9
};
// The count of 8 in selector must follow osc_shp_b_faces_2, and its 0 is again not the pitch slot.
// Shape is printed twice: once by the knob and value of slot 6, and once above input 4 and the
// small knob of slot 7.
constexpr Item osc_shp_b_items[] = {
    in(0, 4, 28),
    in(2, 4, 14),
    knob(3, small, 18, 37),
    in(1, 4, 44),
    label(9, 50, 23, "KBT"),
    knob(6, medium, 185, 4),
    value(0, 79, 4, 50, 49),
    cycle(4, 77, 19, 30, osc_shp_b_faces_0),
    knob(0, big, 80, 33),
    knob(1, reset_medium, 108, 29),
    cycle(9, 136, 23, 36, osc_shp_b_faces_1),
    in(3, 137, 44),
    knob(5, small, 151, 37),
    hline(140, 47, 22, true),
    in(4, 187, 44),
    knob(7, small, 201, 37),
    value(6, 157, 7, 26, 19),
    out(0, 240, 45),
    on(8, 224, 44, 13),
    selector(0, 8, 210, 4, 41, 22, osc_shp_b_faces_2),
    hline(190, 47, 22, true),
    label(9, 131, 9, "Shape"),
    hline(8, 47, 22, true),
    label(9, 17, 28, "Pitch"),
    label(9, 22, 16, "Sync"),
    box(208, 4, 35, 22),
    label(9, 109, 21, "Cent"),
    cycle(2, 48, 32, 20, osc_shp_b_faces_3),
    label(9, 174, 34, "Shape"),
};

// Each row ties a name to its own displays and items, and slot numbers have meaning only within
// that pair. The third figure grows with the depth of the layout: items in rows with 2 start no
// lower than y 18, in rows with 3 no lower than y 33, and in OPERATOR, with 12, they reach y 165.
// An item added further down may need a larger figure.
constexpr Panel table[] = {
    {"DRUM_SYNTH", 58, 8, drum_synth_displays, drum_synth_items},
    {"OSC_MASTER", 27, 3, osc_master_displays, osc_master_items},
    {"OSC_STRING", 13, 3, osc_string_displays, osc_string_items},
    {"NOISE", 31, 2, noise_displays, noise_items},
    {"OSC_A", 97, 3, osc_a_displays, osc_a_items},
    {"OSC_B", 7, 5, osc_b_displays, osc_b_items},
    {"OSC_C", 9, 3, osc_c_displays, osc_c_items},
    {"OSC_D", 96, 2, osc_d_displays, osc_d_items},
    {"OSC_PM", 183, 3, osc_pm_displays, osc_pm_items},
    {"OPERATOR", 180, 12, operator_displays, operator_items},
    {"OSC_DUAL", 164, 5, osc_dual_displays, osc_dual_items},
    {"OSC_PERC", 196, 3, osc_perc_displays, osc_perc_items},
    {"DX_ROUTER", 165, 6, dx_router_displays, dx_router_items},
    {"MET_NOISE", 29, 2, met_noise_displays, met_noise_items},
    {"OSC_NOISE", 106, 3, osc_noise_displays, osc_noise_items},
    {"OSC_SHP_A", 163, 5, osc_shp_a_displays, osc_shp_a_items},
    {"OSC_SHP_B", 8, 4, osc_shp_b_displays, osc_shp_b_items},
};

} // namespace

// Callers get a view, not a copy.
std::span<const Panel> osc() {
    // The array is a constexpr object, so it is ready before any dynamic initialisation and can be
    // read from other static initialisers. The unnamed namespace keeps it apart from the table of
    // the same name used by note().
    return table;
}

} // namespace kelplugin::editor::panels::records
