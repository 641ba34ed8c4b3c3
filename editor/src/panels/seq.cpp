// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// ClkDiv: Clock Divider
constexpr Display clk_div_displays[] = {
    show(3), // 0
};
// Parameter 0 is drawn twice: as a number by the value item at x 162, which is 21 wide and ends at
// x 183, and by the stacked item just right of it at x 186. Both must name the same index. The 3
// that ends the value item is the 3 of show(3) above.
constexpr Item clk_div_items[] = {
    in(0, 78, 11),
    label(9, 97, 13, "Clk"),
    in(1, 116, 11),
    label(9, 135, 13, "Rst"),
    value(0, 162, 12, 21, 3),
    stacked(0, 186, 5),
    label(9, 155, 3, "Divider"),
    out(0, 240, 11),
    selector(0, 2, 208, 4, 29, 22),
};

// ClkGen: Clock Generator
constexpr Face clk_gen_faces_0[] = {text("Internal"), text("Master")};
// The entry for parameter 0 names two more numbers, 1 and 2. They match the "On" toggle and the
// Internal/Master cycle, which are parameters 1 and 2 in the items below. If those two move, this
// entry has to follow. Parameter 4, the "Swing" knob, has a display entry but no value item on the
// panel.
constexpr Display clk_gen_displays[] = {
    show(67, 1, 2), // 0
    none,           // 1
    none,           // 2
    show(68),       // 3
    show(21),       // 4
};
// The outputs don't run in index order down the right edge. From the top they are 2, 0, 1 and 3,
// at y 3, 17, 31 and 45, and their labels sit two lower at y 5, 19, 33 and 47. So output 2 is "Clk
// Active", 0 is "1/96", 1 is "1/16" and 3 is "Sync". Match a label to its port by y, not by index.
constexpr Item clk_gen_items[] = {
    label(9, 11, 35, "Source"),
    label(9, 88, 41, "Sync every"),
    value(0, 86, 15, 58, 67),
    knob(0, big, 150, 6),
    cycle(2, 4, 44, 42, clk_gen_faces_0),
    toggle(1, 176, 17, 13, "On"),
    out(0, 240, 17),
    out(1, 240, 31),
    out(2, 240, 3),
    label(9, 220, 19, "1/96"),
    label(9, 222, 33, "1/16"),
    label(9, 192, 5, "Clk Active"),
    label(9, 100, 5, "Tempo"),
    value(3, 140, 39, 22, 68),
    in(0, 4, 16),
    label(9, 22, 19, "Reset"),
    out(3, 240, 45),
    label(9, 216, 47, "Sync"),
    stacked(3, 165, 35),
    label(9, 179, 42, "beats"),
    knob(4, medium, 57, 35),
    label(9, 55, 25, "Swing"),
};

// SeqCtr: Sequencer Controlled
constexpr Face seq_ctr_faces_0[] = {text("Off"), text("25%"), text("50%"), text("100%")};
constexpr Face seq_ctr_faces_1[] = {text("BiP"), text("Uni")};
constexpr Face seq_ctr_faces_2[] = {text("T"), text("G")};
// Positions 0 to 15 are the sixteen sliders and 16 to 31 the toggle under each, so step n uses
// parameters n and 16 + n. After them come 32 for the T/G cycle, 33 for BiP/Uni, 34 for the
// cross-fade cycle, and 35 and 36 for the "Rnd" and "Clr" buttons. That makes 37 entries, and the
// none entries must stay even though they show nothing, because they hold the places of the later
// indexes.
constexpr Display seq_ctr_displays[] = {
    show(2), // 0
    show(2), // 1
    show(2), // 2
    show(2), // 3
    show(2), // 4
    show(2), // 5
    show(2), // 6
    show(2), // 7
    show(2), // 8
    show(2), // 9
    show(2), // 10
    show(2), // 11
    show(2), // 12
    show(2), // 13
    show(2), // 14
    show(2), // 15
    none,    // 16
    none,    // 17
    none,    // 18
    none,    // 19
    none,    // 20
    none,    // 21
    none,    // 22
    none,    // 23
    none,    // 24
    none,    // 25
    none,    // 26
    none,    // 27
    none,    // 28
    none,    // 29
    none,    // 30
    none,    // 31
    none,    // 32
    none,    // 33
    none,    // 34
    none,    // 35
    none,    // 36
};
// The columns are 12 apart: slider n and toggle 16 + n both stand at x 28 + 12n. Slider 15 and
// toggle 31 are therefore both at 28 + 180 = 208. The toggles are listed out of order (16, 19, 17,
// 20, 18 and so on), so check a step by its index and x rather than by its neighbours. The lines
// beside the sliders form a path: from input 1 along y 92 to x 24, up at x 23 to y 85, then right
// to x 44. On the other side it leaves at x 204, drops at x 225 and runs to output 0 at x 240.
constexpr Item seq_ctr_items[] = {
    label(9, 4, 15, "Ctr"),
    in(0, 4, 24),
    label(9, 219, 6, "Park"),
    cycle(34, 141, 4, 25, seq_ctr_faces_0),
    label(9, 112, 7, "XFade"),
    push(35, 231, 51, 20, "Rnd"),
    push(36, 231, 36, 20, "Clr"),
    cycle(33, 231, 66, 20, seq_ctr_faces_1),
    cycle(32, 222, 104, 13, seq_ctr_faces_2),
    hline(12, 92, 12),
    vline(23, 85, 7),
    hline(225, 91, 15),
    vline(225, 85, 7),
    toggle(16, 28, 104, 12, ""),
    knob(0, slider, 28, 39),
    toggle(19, 64, 104, 12, ""),
    knob(1, slider, 40, 39),
    toggle(17, 40, 104, 12, ""),
    knob(2, slider, 52, 39),
    toggle(20, 76, 104, 12, ""),
    knob(3, slider, 64, 39),
    toggle(18, 52, 104, 12, ""),
    knob(4, slider, 76, 39),
    toggle(23, 112, 104, 12, ""),
    knob(5, slider, 88, 39),
    toggle(21, 88, 104, 12, ""),
    knob(6, slider, 100, 39),
    toggle(24, 124, 104, 12, ""),
    knob(7, slider, 112, 39),
    toggle(22, 100, 104, 12, ""),
    knob(8, slider, 124, 39),
    toggle(27, 160, 104, 12, ""),
    knob(9, slider, 136, 39),
    toggle(25, 136, 104, 12, ""),
    knob(10, slider, 148, 39),
    toggle(28, 172, 104, 12, ""),
    knob(11, slider, 160, 39),
    toggle(26, 148, 104, 12, ""),
    knob(12, slider, 172, 39),
    toggle(31, 208, 104, 12, ""),
    knob(13, slider, 184, 39),
    toggle(29, 184, 104, 12, ""),
    knob(14, slider, 196, 39),
    toggle(30, 196, 104, 12, ""),
    knob(15, slider, 208, 39),
    out(1, 240, 105),
    hline(216, 110, 31),
    label(9, 43, 22, "2"),
    label(9, 32, 22, "1"),
    label(9, 67, 22, "4"),
    label(9, 55, 22, "3"),
    label(9, 91, 22, "6"),
    label(9, 79, 22, "5"),
    label(9, 115, 22, "8"),
    label(9, 103, 22, "7"),
    label(9, 138, 22, "10"),
    label(9, 127, 22, "9"),
    label(9, 162, 22, "12"),
    label(9, 151, 22, "11"),
    label(9, 186, 22, "14"),
    label(9, 174, 22, "13"),
    label(9, 210, 22, "16"),
    label(9, 198, 22, "15"),
    in(2, 4, 105),
    hline(23, 85, 21),
    hline(204, 85, 21),
    hline(10, 110, 25),
    out(0, 240, 86),
    in(1, 4, 87),
};

// SeqLev: Sequencer Level
constexpr Face seq_lev_faces_0[] = {text("T"), text("G")};
// These icons belong to cycle 32, while the text faces before and after belong to cycles 35 and
// 34. The array number says nothing about the parameter.
constexpr Face seq_lev_faces_1[] = {icon(37), icon(38)};
constexpr Face seq_lev_faces_2[] = {text("BiP"), text("Uni")};
// The first 32 positions follow the same scheme as SeqCtr, sliders and then toggles, but the tail
// differs. Here 32 is the icon cycle, 33 the length, 34 BiP/Uni, 35 T/G, 36 "Rnd" and 37 "Clr",
// which gives 38 entries. Don't carry tail indexes over from SeqCtr: 35 is its "Rnd" button but
// the T/G cycle here. Position 33 is the one entry after the sliders that shows something, since
// the length is drawn as a number.
constexpr Display seq_lev_displays[] = {
    show(0), // 0
    show(0), // 1
    show(0), // 2
    show(0), // 3
    show(0), // 4
    show(0), // 5
    show(0), // 6
    show(0), // 7
    show(0), // 8
    show(0), // 9
    show(0), // 10
    show(0), // 11
    show(0), // 12
    show(0), // 13
    show(0), // 14
    show(0), // 15
    none,    // 16
    none,    // 17
    none,    // 18
    none,    // 19
    none,    // 20
    none,    // 21
    none,    // 22
    none,    // 23
    none,    // 24
    none,    // 25
    none,    // 26
    none,    // 27
    none,    // 28
    none,    // 29
    none,    // 30
    none,    // 31
    none,    // 32
    show(3), // 33
    none,    // 34
    none,    // 35
    none,    // 36
    none,    // 37
};
// Sliders and toggles keep the 28 + 12n spacing of SeqCtr, with the sliders one lower at y 40. The
// length, parameter 33, has two items that must agree on the index: the steps item at x 145 and
// the value item at x 167. The toggle row is joined to its ports along y 110, from x 9 to x 34 on
// the side of input 5 and from x 216 to x 244 on the side of output 2.
constexpr Item seq_lev_items[] = {
    in(1, 4, 47),
    in(0, 4, 24),
    label(9, 4, 15, "Clk"),
    in(2, 4, 69),
    label(9, 4, 38, "Rst"),
    in(3, 204, 4),
    label(9, 218, 6, "Park"),
    out(0, 240, 26),
    label(9, 234, 17, "Link"),
    label(9, 4, 60, "Loop"),
    push(37, 231, 41, 20, "Clr"),
    cycle(35, 222, 104, 13, seq_lev_faces_0),
    hline(11, 93, 13),
    vline(23, 86, 7),
    hline(225, 92, 19),
    vline(225, 86, 7),
    cycle(32, 87, 4, 20, seq_lev_faces_1),
    cycle(34, 231, 71, 20, seq_lev_faces_2),
    toggle(16, 28, 104, 12, ""),
    knob(0, slider, 28, 40),
    toggle(19, 64, 104, 12, ""),
    knob(1, slider, 40, 40),
    toggle(17, 40, 104, 12, ""),
    knob(2, slider, 52, 40),
    toggle(20, 76, 104, 12, ""),
    knob(3, slider, 64, 40),
    toggle(18, 52, 104, 12, ""),
    knob(4, slider, 76, 40),
    toggle(23, 112, 104, 12, ""),
    knob(5, slider, 88, 40),
    toggle(21, 88, 104, 12, ""),
    knob(6, slider, 100, 40),
    toggle(24, 124, 104, 12, ""),
    knob(7, slider, 112, 40),
    toggle(22, 100, 104, 12, ""),
    knob(8, slider, 124, 40),
    toggle(27, 160, 104, 12, ""),
    knob(9, slider, 136, 40),
    toggle(25, 136, 104, 12, ""),
    knob(10, slider, 148, 40),
    toggle(28, 172, 104, 12, ""),
    knob(11, slider, 160, 40),
    toggle(26, 148, 104, 12, ""),
    knob(12, slider, 172, 40),
    toggle(31, 208, 104, 12, ""),
    knob(13, slider, 184, 40),
    toggle(29, 184, 104, 12, ""),
    knob(14, slider, 196, 40),
    toggle(30, 196, 104, 12, ""),
    knob(15, slider, 208, 40),
    out(2, 240, 105),
    hline(216, 110, 28),
    label(9, 43, 23, "2"),
    label(9, 32, 23, "1"),
    label(9, 67, 23, "4"),
    label(9, 55, 23, "3"),
    label(9, 91, 23, "6"),
    label(9, 79, 23, "5"),
    label(9, 115, 23, "8"),
    label(9, 103, 23, "7"),
    label(9, 138, 23, "10"),
    label(9, 127, 23, "9"),
    label(9, 162, 23, "12"),
    label(9, 151, 23, "11"),
    label(9, 186, 23, "14"),
    label(9, 174, 23, "13"),
    label(9, 210, 23, "16"),
    label(9, 198, 23, "15"),
    value(33, 167, 4, 16, 3),
    steps(33, 145, 4),
    in(5, 4, 105),
    hline(23, 86, 21),
    label(9, 115, 6, "Length"),
    hline(204, 86, 21),
    hline(9, 110, 25),
    out(1, 240, 87),
    in(4, 4, 88),
    push(36, 231, 56, 20, "Rnd"),
};

// SeqVal: Sequencer Values
constexpr Face seq_val_faces_0[] = {text("T"), text("G")};
constexpr Face seq_val_faces_1[] = {text("BiP"), text("Uni")};
constexpr Face seq_val_faces_2[] = {icon(37), icon(38)};
// The 34 in the first sixteen entries matches the index of the BiP/Uni cycle, so the step displays
// name that parameter besides their own. Renumbering the cycle means changing sixteen entries. The
// value items below repeat just the 9. The tail from 32 to 37 has the same meaning as in SeqLev.
constexpr Display seq_val_displays[] = {
    show(9, 34), // 0
    show(9, 34), // 1
    show(9, 34), // 2
    show(9, 34), // 3
    show(9, 34), // 4
    show(9, 34), // 5
    show(9, 34), // 6
    show(9, 34), // 7
    show(9, 34), // 8
    show(9, 34), // 9
    show(9, 34), // 10
    show(9, 34), // 11
    show(9, 34), // 12
    show(9, 34), // 13
    show(9, 34), // 14
    show(9, 34), // 15
    none,        // 16
    none,        // 17
    none,        // 18
    none,        // 19
    none,        // 20
    none,        // 21
    none,        // 22
    none,        // 23
    none,        // 24
    none,        // 25
    none,        // 26
    none,        // 27
    none,        // 28
    none,        // 29
    none,        // 30
    none,        // 31
    none,        // 32
    show(3),     // 33
    none,        // 34
    none,        // 35
    none,        // 36
    none,        // 37
};
// The values stand at x 24 + 12n and are 21 wide, so on a single row neighbours would overlap.
// They alternate between two rows instead, even steps at y 45 and odd steps at y 62. Value 0 then
// covers x 24 to 45 and the next one on its row, value 2, starts at x 48. The stacked items and
// the toggles of the same steps stand at x 29 + 12n, and the sixteen vertical lines at x 34 + 12n,
// so moving a step means moving its value, stacked item, toggle, line and label together.
constexpr Item seq_val_items[] = {
    in(1, 4, 47),
    in(0, 4, 25),
    label(9, 4, 16, "Clk"),
    in(2, 4, 69),
    label(9, 4, 38, "Rst"),
    in(3, 204, 4),
    label(9, 218, 6, "Park"),
    out(0, 240, 26),
    label(9, 234, 17, "Link"),
    cycle(35, 223, 104, 13, seq_val_faces_0),
    vline(46, 38, 50),
    vline(34, 38, 50),
    stacked(0, 29, 79),
    stacked(1, 41, 79),
    stacked(2, 53, 79),
    stacked(3, 65, 79),
    stacked(4, 77, 79),
    stacked(5, 89, 79),
    stacked(6, 101, 79),
    stacked(7, 113, 79),
    stacked(8, 125, 79),
    stacked(9, 137, 79),
    stacked(10, 149, 79),
    stacked(11, 161, 79),
    stacked(12, 173, 79),
    toggle(16, 29, 104, 12, ""),
    stacked(13, 185, 79),
    toggle(19, 65, 104, 12, ""),
    toggle(17, 41, 104, 12, ""),
    toggle(20, 77, 104, 12, ""),
    toggle(18, 53, 104, 12, ""),
    toggle(23, 113, 104, 12, ""),
    toggle(21, 89, 104, 12, ""),
    toggle(24, 125, 104, 12, ""),
    toggle(22, 101, 104, 12, ""),
    toggle(27, 161, 104, 12, ""),
    toggle(25, 137, 104, 12, ""),
    toggle(28, 173, 104, 12, ""),
    toggle(26, 149, 104, 12, ""),
    toggle(31, 209, 104, 12, ""),
    toggle(29, 185, 104, 12, ""),
    toggle(30, 197, 104, 12, ""),
    out(2, 240, 105),
    hline(218, 110, 26),
    stacked(14, 197, 79),
    stacked(15, 209, 79),
    label(9, 44, 25, "2"),
    label(9, 33, 25, "1"),
    label(9, 68, 25, "4"),
    label(9, 56, 25, "3"),
    label(9, 92, 25, "6"),
    label(9, 80, 25, "5"),
    label(9, 116, 25, "8"),
    label(9, 104, 25, "7"),
    label(9, 139, 25, "10"),
    label(9, 128, 25, "9"),
    label(9, 163, 25, "12"),
    label(9, 152, 25, "11"),
    label(9, 187, 25, "14"),
    label(9, 175, 25, "13"),
    label(9, 211, 25, "16"),
    label(9, 199, 25, "15"),
    value(33, 167, 4, 16, 3),
    steps(33, 145, 4),
    in(5, 4, 105),
    label(9, 114, 6, "Length"),
    hline(9, 110, 26),
    value(3, 60, 62, 21, 9),
    value(0, 24, 45, 21, 9),
    value(4, 72, 45, 21, 9),
    value(1, 36, 62, 21, 9),
    value(2, 48, 45, 21, 9),
    vline(58, 38, 50),
    vline(82, 38, 50),
    vline(70, 38, 50),
    value(5, 84, 62, 21, 9),
    value(6, 96, 45, 21, 9),
    vline(106, 39, 50),
    vline(94, 39, 50),
    value(7, 108, 62, 21, 9),
    value(8, 120, 45, 21, 9),
    vline(130, 39, 50),
    vline(118, 39, 50),
    value(9, 132, 62, 21, 9),
    value(10, 144, 45, 21, 9),
    vline(154, 39, 50),
    vline(142, 39, 50),
    value(11, 156, 62, 21, 9),
    value(12, 168, 45, 21, 9),
    vline(178, 39, 50),
    vline(166, 39, 50),
    value(13, 180, 62, 21, 9),
    value(14, 192, 45, 21, 9),
    vline(202, 39, 50),
    vline(190, 39, 50),
    value(15, 204, 62, 21, 9),
    out(1, 240, 84),
    in(4, 4, 84),
    vline(214, 39, 50),
    hline(8, 89, 28),
    hline(220, 89, 21),
    label(9, 4, 60, "Loop"),
    cycle(34, 231, 69, 20, seq_val_faces_1),
    push(36, 231, 55, 20, "Rnd"),
    push(37, 231, 41, 20, "Clr"),
    cycle(32, 87, 4, 20, seq_val_faces_2),
};

// SeqNote: Sequencer Note
constexpr Face seq_note_faces_0[] = {text("T"), text("G")};
// The note sequencer has two cycles, not three: there is no BiP/Uni choice here, which shifts the
// indexes after 33 down by one against SeqLev.
constexpr Face seq_note_faces_1[] = {icon(37), icon(38)};
// The 33 in the first sixteen entries is an argument of show and has nothing to do with position
// 33, which is the length and holds show(3). The tail is 32 for the icon cycle, 33 for the length,
// 34 for T/G, 35 for "Rnd" and 36 for "Clr", so there are 37 entries.
constexpr Display seq_note_displays[] = {
    show(33), // 0
    show(33), // 1
    show(33), // 2
    show(33), // 3
    show(33), // 4
    show(33), // 5
    show(33), // 6
    show(33), // 7
    show(33), // 8
    show(33), // 9
    show(33), // 10
    show(33), // 11
    show(33), // 12
    show(33), // 13
    show(33), // 14
    show(33), // 15
    none,     // 16
    none,     // 17
    none,     // 18
    none,     // 19
    none,     // 20
    none,     // 21
    none,     // 22
    none,     // 23
    none,     // 24
    none,     // 25
    none,     // 26
    none,     // 27
    none,     // 28
    none,     // 29
    none,     // 30
    none,     // 31
    none,     // 32
    show(3),  // 33
    none,     // 34
    none,     // 35
    none,     // 36
};
// Slider n and toggle 16 + n stand at x 25 + 12n, which puts step 16 at x 205. The long lines
// outline the slider area, and their ends have to meet: the left line at x 24 runs from y 39 to y
// 115, where the bottom line starts, and that one is 205 long and so reaches x 229, just past the
// right line at x 228. The right line starts higher, at y 23, because the outline also takes in
// the box at x 217, which is 11 wide and 91 high and ends at x 228 and y 115. Inputs 6 and 7 share
// the "Rec" label.
constexpr Item seq_note_items[] = {
    in(1, 4, 66),
    in(0, 4, 43),
    label(9, 4, 34, "Clk"),
    in(2, 4, 88),
    label(9, 4, 57, "Rst"),
    in(3, 204, 4),
    label(9, 218, 6, "Park"),
    out(0, 240, 26),
    label(9, 234, 17, "Link"),
    cycle(34, 221, 119, 13, seq_note_faces_0),
    label(9, 4, 79, "Loop"),
    cycle(32, 4, 18, 20, seq_note_faces_1),
    box(231, 40, 21, 25),
    hline(9, 109, 16),
    hline(225, 109, 15),
    knob(0, seq_slider, 25, 40),
    hline(24, 39, 193),
    hline(197, 42, 40, true),
    label(9, 82, 5, "Rec"),
    in(6, 98, 4),
    in(7, 111, 4),
    vline(126, 3, 13),
    toggle(16, 25, 119, 12, ""),
    knob(1, seq_slider, 37, 40),
    toggle(19, 61, 119, 12, ""),
    toggle(17, 37, 119, 12, ""),
    toggle(20, 73, 119, 12, ""),
    toggle(18, 49, 119, 12, ""),
    toggle(23, 109, 119, 12, ""),
    toggle(21, 85, 119, 12, ""),
    toggle(24, 121, 119, 12, ""),
    toggle(22, 97, 119, 12, ""),
    toggle(27, 157, 119, 12, ""),
    toggle(25, 133, 119, 12, ""),
    toggle(28, 169, 119, 12, ""),
    toggle(26, 145, 119, 12, ""),
    toggle(31, 205, 119, 12, ""),
    toggle(29, 181, 119, 12, ""),
    toggle(30, 193, 119, 12, ""),
    out(2, 240, 120),
    knob(2, seq_slider, 49, 40),
    knob(3, seq_slider, 61, 40),
    hline(213, 125, 33),
    label(9, 40, 22, "2"),
    label(9, 29, 22, "1"),
    label(9, 64, 22, "4"),
    label(9, 52, 22, "3"),
    label(9, 88, 22, "6"),
    label(9, 76, 22, "5"),
    label(9, 112, 22, "8"),
    label(9, 100, 22, "7"),
    label(9, 135, 22, "10"),
    label(9, 124, 22, "9"),
    label(9, 159, 22, "12"),
    label(9, 148, 22, "11"),
    label(9, 183, 22, "14"),
    label(9, 171, 22, "13"),
    label(9, 207, 22, "16"),
    label(9, 195, 22, "15"),
    value(33, 179, 4, 16, 3),
    steps(33, 158, 4),
    in(5, 4, 120),
    label(9, 129, 5, "Length"),
    knob(4, seq_slider, 73, 40),
    knob(5, seq_slider, 85, 40),
    knob(6, seq_slider, 97, 40),
    hline(11, 125, 21),
    knob(7, seq_slider, 109, 40),
    knob(8, seq_slider, 121, 40),
    knob(9, seq_slider, 133, 40),
    knob(10, seq_slider, 145, 40),
    knob(11, seq_slider, 157, 40),
    knob(12, seq_slider, 169, 40),
    knob(13, seq_slider, 181, 40),
    knob(14, seq_slider, 193, 40),
    knob(15, seq_slider, 205, 40),
    hline(216, 23, 13),
    hline(24, 115, 205),
    vline(24, 39, 76),
    vline(228, 23, 92),
    box(217, 24, 11, 91),
    vline(216, 23, 40),
    out(1, 240, 104),
    in(4, 4, 104),
    push(35, 231, 86, 20, "Rnd"),
    push(36, 231, 71, 20, "Clr"),
};

// SeqEvent: Sequencer Event
constexpr Face seq_event_faces_0[] = {text("T"), text("G")};
// This repeats the T/G faces because each of the two toggle rows has a cycle of its own: parameter
// 34 uses seq_event_faces_0 and parameter 35 uses this one.
constexpr Face seq_event_faces_1[] = {text("T"), text("G")};
constexpr Face seq_event_faces_2[] = {icon(37), icon(38)};
// Parameters 0 to 31 are toggles here, two rows of sixteen, so their entries hold none and the
// length at 33 is the one parameter with a display. The two T/G cycles close the array at 34 and
// 35.
constexpr Display seq_event_displays[] = {
    none,    // 0
    none,    // 1
    none,    // 2
    none,    // 3
    none,    // 4
    none,    // 5
    none,    // 6
    none,    // 7
    none,    // 8
    none,    // 9
    none,    // 10
    none,    // 11
    none,    // 12
    none,    // 13
    none,    // 14
    none,    // 15
    none,    // 16
    none,    // 17
    none,    // 18
    none,    // 19
    none,    // 20
    none,    // 21
    none,    // 22
    none,    // 23
    none,    // 24
    none,    // 25
    none,    // 26
    none,    // 27
    none,    // 28
    none,    // 29
    none,    // 30
    none,    // 31
    none,    // 32
    show(3), // 33
    none,    // 34
    none,    // 35
};
// Toggle n of the upper row and toggle 16 + n of the lower row share a column at x 34 + 12n, at y
// 44 and y 59. Step 9, for example, uses toggles 8 and 24, both at x 130. Each row has its own
// input, cycle and output: input 4, cycle 34 and output 1 for the upper row, input 5, cycle 35 and
// output 2 for the lower one. The lines at y 49 and y 65 tie the toggles to those ports.
constexpr Item seq_event_items[] = {
    in(0, 4, 15),
    in(1, 4, 37),
    in(2, 4, 60),
    label(9, 21, 17, "Clk"),
    out(0, 240, 27),
    label(9, 4, 28, "Rst"),
    in(3, 204, 4),
    label(9, 235, 17, "Link"),
    label(9, 218, 6, "Park"),
    toggle(0, 34, 44, 12, ""),
    toggle(8, 130, 44, 12, ""),
    toggle(1, 46, 44, 12, ""),
    toggle(3, 70, 44, 12, ""),
    cycle(34, 227, 44, 11, seq_event_faces_0),
    toggle(2, 58, 44, 12, ""),
    toggle(4, 82, 44, 12, ""),
    toggle(5, 94, 44, 12, ""),
    toggle(7, 118, 44, 12, ""),
    toggle(6, 106, 44, 12, ""),
    toggle(9, 142, 44, 12, ""),
    toggle(11, 166, 44, 12, ""),
    toggle(10, 154, 44, 12, ""),
    toggle(12, 178, 44, 12, ""),
    toggle(13, 190, 44, 12, ""),
    toggle(15, 214, 44, 12, ""),
    toggle(14, 202, 44, 12, ""),
    toggle(16, 34, 59, 12, ""),
    toggle(17, 46, 59, 12, ""),
    toggle(19, 70, 59, 12, ""),
    toggle(18, 58, 59, 12, ""),
    toggle(20, 82, 59, 12, ""),
    toggle(21, 94, 59, 12, ""),
    toggle(23, 118, 59, 12, ""),
    toggle(22, 106, 59, 12, ""),
    toggle(24, 130, 59, 12, ""),
    toggle(25, 142, 59, 12, ""),
    toggle(27, 166, 59, 12, ""),
    toggle(26, 154, 59, 12, ""),
    toggle(28, 178, 59, 12, ""),
    toggle(29, 190, 59, 12, ""),
    toggle(31, 214, 59, 12, ""),
    toggle(30, 202, 59, 12, ""),
    out(1, 240, 44),
    out(2, 240, 60),
    hline(217, 49, 29),
    hline(218, 65, 29),
    label(9, 38, 26, "1"),
    label(9, 49, 26, "2"),
    label(9, 61, 26, "3"),
    label(9, 73, 26, "4"),
    label(9, 85, 26, "5"),
    label(9, 97, 26, "6"),
    label(9, 109, 26, "7"),
    label(9, 121, 26, "8"),
    label(9, 133, 26, "9"),
    label(9, 144, 26, "10"),
    label(9, 157, 26, "11"),
    label(9, 168, 26, "12"),
    label(9, 180, 26, "13"),
    label(9, 192, 26, "14"),
    label(9, 204, 26, "15"),
    label(9, 216, 26, "16"),
    steps(33, 145, 4),
    value(33, 167, 4, 16, 3),
    label(9, 115, 6, "Length"),
    in(4, 21, 44),
    in(5, 21, 60),
    hline(25, 49, 21),
    hline(24, 65, 21),
    label(9, 5, 50, "Lp"),
    cycle(35, 227, 59, 11, seq_event_faces_1),
    cycle(32, 87, 4, 20, seq_event_faces_2),
};

// A row joins a display array and an item array that must come from the same panel, since the
// items index into the displays by position. The third number again grows with the layout: 2 for
// CLK_DIV, whose lowest item is at y 13, 5 for SEQ_EVENT at y 65, 8 for the three panels that end
// at y 110, and 9 for SEQ_NOTE at y 125.
constexpr Panel table[] = {
    {"CLK_DIV", 69, 2, clk_div_displays, clk_div_items},
    {"CLK_GEN", 68, 4, clk_gen_displays, clk_gen_items},
    {"SEQ_CTR", 154, 8, seq_ctr_displays, seq_ctr_items},
    {"SEQ_LEV", 146, 8, seq_lev_displays, seq_lev_items},
    {"SEQ_VAL", 145, 8, seq_val_displays, seq_val_items},
    {"SEQ_NOTE", 121, 9, seq_note_displays, seq_note_items},
    {"SEQ_EVENT", 144, 5, seq_event_displays, seq_event_items},
};

} // namespace

std::span<const Panel> seq() {
    // A panel that is not listed in the table can't be reached from outside, because its arrays
    // are local to this file. Adding a row is enough to return it, as the span length follows the
    // array.
    return table;
}

} // namespace kelplugin::editor::panels::records
