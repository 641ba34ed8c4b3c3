// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// EnvD: Envelope Decay
constexpr Display env_d_displays[] = {
    show(58), // 0
    none,     // 1
};
// Parameter 0 appears twice, as value box and as knob, and both must name the same number. The
// code 58 in value() repeats the kind in env_d_displays[0], so change the two together. Jacks are
// numbered separately by direction: in(0) and out(0) are different sockets.
constexpr Item env_d_items[] = {
    in(0, 4, 15),
    lamp(0, 40, 18),
    label(9, 22, 17, "Trig"),
    label(9, 62, 17, "AM"),
    in(1, 49, 15),
    knob(0, medium, 119, 5),
    value(0, 81, 12, 35, 58),
    in(2, 210, 11),
    box(142, 4, 31, 22),
    out(1, 240, 11),
    out(0, 194, 13),
    shape(1, 176, 14),
    label(9, 191, 3, "Env"),
};

// EnvH: Envelope Hold
constexpr Display env_h_displays[] = {
    show(58), // 0
    none,     // 1
};
// Holds the same thirteen items as env_d_items, coordinates included, in another order. A layout
// change to one needs repeating in the other if they are to stay alike.
constexpr Item env_h_items[] = {
    in(0, 4, 15),
    label(9, 22, 17, "Trig"),
    lamp(0, 40, 18),
    in(1, 49, 15),
    label(9, 62, 17, "AM"),
    value(0, 81, 12, 35, 58),
    knob(0, medium, 119, 5),
    box(142, 4, 31, 22),
    in(2, 210, 11),
    out(1, 240, 11),
    shape(1, 176, 14),
    out(0, 194, 13),
    label(9, 191, 3, "Env"),
};

// EnvADR: Envelope AD/R
constexpr Face env_adr_faces_0[] = {text("Trig"), text("Gate")};
constexpr Face env_adr_faces_1[] = {text("Dcy"), text("Rel")};
// The suffix is the order of use in env_adr_items, not a parameter number: this set goes with
// parameter 0, faces_1 with 7 and faces_0 with 4.
constexpr Face env_adr_faces_2[] = {icon(22), icon(23), icon(24), icon(25)};
// The position is the parameter number, so an entry must stay even when it is none. Dropping entry
// 0 would move the 58 of parameter 1 to parameter 0, away from knob 1.
constexpr Display env_adr_displays[] = {
    none,     // 0
    show(58), // 1
    none,     // 2
    show(58), // 3
    none,     // 4
    none,     // 5
    none,     // 6
    none,     // 7
};
// Cycle 7 shows Dcy or Rel beside knob 3, where knob 1 has the fixed label A. Cycle 2 passes no
// faces, unlike the three other cycles here.
constexpr Item env_adr_items[] = {
    in(1, 240, 4),
    out(1, 240, 30),
    shape(5, 167, 29),
    out(0, 223, 30),
    box(189, 3, 45, 24),
    in(0, 4, 30),
    cycle(4, 18, 29, 25, env_adr_faces_0),
    toggle(6, 18, 16, 18, "KB"),
    lamp(0, 6, 18),
    in(2, 52, 30),
    label(9, 50, 20, "AM"),
    out(2, 205, 30),
    label(9, 185, 32, "End"),
    value(1, 79, 4, 35, 58),
    value(3, 123, 4, 35, 58),
    knob(1, medium, 93, 20),
    knob(3, medium, 142, 20),
    cycle(7, 119, 29, 20, env_adr_faces_1),
    label(9, 81, 20, "A"),
    cycle(2, 76, 29, 15),
    cycle(0, 165, 14, 20, env_adr_faces_2),
    label(9, 162, 4, "Shape"),
};

// EnvAHD: Envelope AHD
constexpr Face env_ahd_faces_0[] = {icon(22), icon(23), icon(24), icon(25)};
// Parameters 1, 2 and 4 are A, H and D. Number 3 is the cycle next to A, so the stages aren't
// numbered in one run.
constexpr Display env_ahd_displays[] = {
    none,     // 0
    show(58), // 1
    show(58), // 2
    none,     // 3
    show(58), // 4
    none,     // 5
    none,     // 6
};
// The stages stand 43 apart: value boxes at 51, 94 and 137, knobs at 64, 107 and 150. Move a box,
// its knob and its label together.
constexpr Item env_ahd_items[] = {
    label(9, 23, 32, "Trig"),
    lamp(0, 6, 18),
    in(0, 4, 30),
    toggle(6, 16, 16, 18, "KB"),
    cycle(0, 178, 44, 20, env_ahd_faces_0),
    label(9, 177, 34, "Shape"),
    in(1, 4, 45),
    label(9, 18, 47, "AM"),
    in(2, 240, 4),
    out(1, 240, 45),
    shape(5, 203, 44),
    out(0, 223, 45),
    box(176, 4, 58, 28),
    value(1, 51, 18, 35, 58),
    value(4, 137, 18, 35, 58),
    knob(1, medium, 64, 35),
    knob(4, medium, 150, 35),
    vline(245, 9, 16),
    cycle(3, 46, 44, 15),
    label(9, 52, 34, "A"),
    label(9, 138, 34, "D"),
    value(2, 94, 18, 35, 58),
    knob(2, medium, 107, 35),
    label(9, 96, 35, "H"),
    vline(245, 37, 16),
    label(9, 220, 35, "Env"),
};

// ModAHD: Envelope Modulation AHD
constexpr Display mod_ahd_displays[] = {
    show(58), // 0
    show(58), // 1
    show(58), // 2
    show(0),  // 3
    show(0),  // 4
    show(0),  // 5
    none,     // 6
    none,     // 7
};
// Each stage has a small knob below it with its own input, and the knob number is the jack number
// plus 2. For A, in(1) at x 66 goes with knob 3 at 80, and the thick line from 70 to 92 joins
// them. H and D repeat this with in(2) and knob 4, then in(3) and knob 5.
constexpr Item mod_ahd_items[] = {
    label(9, 23, 34, "Trig"),
    lamp(0, 6, 19),
    in(0, 4, 31),
    in(1, 66, 59),
    knob(3, small, 80, 52),
    hline(70, 62, 22, true),
    in(5, 4, 60),
    label(9, 18, 62, "AM"),
    in(4, 240, 4),
    out(1, 240, 60),
    shape(6, 200, 59),
    out(0, 223, 60),
    box(176, 4, 58, 28),
    value(0, 51, 14, 35, 58),
    value(2, 137, 14, 35, 58),
    knob(0, medium, 60, 31),
    knob(2, medium, 146, 31),
    in(2, 110, 59),
    knob(4, small, 124, 52),
    label(9, 51, 32, "A"),
    label(9, 138, 32, "D"),
    value(1, 94, 14, 35, 58),
    knob(1, medium, 103, 31),
    label(9, 94, 32, "H"),
    hline(112, 62, 22, true),
    in(3, 153, 59),
    knob(5, small, 167, 52),
    hline(155, 62, 22, true),
    label(9, 220, 50, "Env"),
    toggle(7, 16, 17, 18, "KB"),
    vline(245, 8, 23),
    vline(245, 44, 23),
};

// EnvADSR: Envelope ADSR
constexpr Face env_adsr_faces_0[] = {icon(22), icon(23), icon(24), icon(25)};
// S at entry 3 has kind 6 while A, D and R have 58, so value(3, ...) must pass 6 too.
constexpr Display env_adsr_displays[] = {
    none,     // 0
    show(58), // 1
    show(58), // 2
    show(6),  // 3
    show(58), // 4
    none,     // 5
    none,     // 6
    none,     // 7
};
// A, D, S and R are parameters 1 to 4 from left to right, although the list gives R before D. List
// order carries no numbering, since each item names its own parameter.
constexpr Item env_adsr_items[] = {
    in(0, 240, 4),
    out(1, 240, 45),
    shape(5, 204, 44),
    out(0, 223, 45),
    box(173, 4, 61, 28),
    value(1, 42, 17, 32, 58),
    value(4, 139, 17, 32, 58),
    knob(1, medium, 53, 35),
    knob(4, medium, 150, 35),
    in(1, 4, 30),
    lamp(0, 6, 17),
    label(9, 43, 33, "A"),
    label(9, 143, 33, "R"),
    value(2, 76, 17, 32, 58),
    knob(2, medium, 87, 35),
    label(9, 80, 33, "D"),
    label(9, 17, 32, "Gate"),
    in(2, 4, 45),
    label(9, 17, 47, "AM"),
    value(3, 110, 17, 27, 6),
    knob(3, medium, 117, 35),
    label(9, 111, 33, "S"),
    toggle(6, 16, 16, 18, "KB"),
    cycle(0, 178, 44, 20, env_adsr_faces_0),
    label(9, 223, 35, "Env"),
    vline(245, 10, 15),
    label(9, 176, 35, "Shape"),
    cycle(7, 35, 44, 15),
    vline(245, 37, 15),
};

// ModADSR: Envelope Modulation ADSR
constexpr Display mod_adsr_displays[] = {
    show(58), // 0
    show(58), // 1
    show(6),  // 2
    show(58), // 3
    show(0),  // 4
    show(0),  // 5
    show(0),  // 6
    show(0),  // 7
    none,     // 8
    none,     // 9
};
// Counting A, D, S and R from 0, stage n has its main knob on parameter n, its small knob on n + 4
// and its input on n + 1. S is stage 2, so it uses knob 2 at x 110, knob 6 at 129 and in(3) at
// 115. The columns are 36 apart, and jack, line and knob have to move as one.
constexpr Item mod_adsr_items[] = {
    value(0, 30, 14, 35, 58),
    value(3, 136, 14, 35, 58),
    knob(0, medium, 38, 31),
    knob(3, medium, 146, 31),
    label(9, 30, 30, "A"),
    label(9, 140, 30, "R"),
    value(1, 68, 14, 35, 58),
    knob(1, medium, 74, 31),
    label(9, 68, 30, "D"),
    value(2, 106, 14, 27, 6),
    knob(2, medium, 110, 31),
    label(9, 104, 30, "S"),
    box(173, 4, 61, 28),
    in(5, 240, 4),
    out(1, 240, 60),
    shape(8, 200, 59),
    out(0, 223, 60),
    in(0, 4, 45),
    lamp(0, 6, 33),
    label(9, 17, 47, "Gate"),
    in(6, 4, 60),
    label(9, 17, 62, "AM"),
    vline(245, 9, 22),
    vline(245, 43, 22),
    in(1, 43, 59),
    knob(4, small, 57, 52),
    hline(47, 62, 22, true),
    in(2, 79, 59),
    knob(5, small, 93, 52),
    hline(83, 62, 22, true),
    in(3, 115, 59),
    knob(6, small, 129, 52),
    hline(119, 62, 22, true),
    in(4, 151, 59),
    knob(7, small, 165, 52),
    hline(155, 62, 22, true),
    toggle(9, 4, 17, 18, "KB"),
    label(9, 220, 50, "Env"),
};

// EnvADDSR: Envelope ADBDSR
constexpr Face env_addsr_faces_0[] = {icon(22), icon(23), icon(24), icon(25)};
constexpr Face env_addsr_faces_1[] = {text("L1"), text("L2")};
// A, D1, D2 and R have kind 58, while the levels L1 and L2 have kind 6.
constexpr Display env_addsr_displays[] = {
    none,     // 0
    none,     // 1
    show(58), // 2
    show(58), // 3
    show(6),  // 4
    show(58), // 5
    show(6),  // 6
    show(58), // 7
    none,     // 8
    none,     // 9
    none,     // 10
};
// Parameters 2 to 7 run from left to right, whatever the list order. Time boxes are 35 wide and
// level boxes 27, so the next column starts 38 after a time (42 to 80) but 30 after a level (118
// to 148).
constexpr Item env_addsr_items[] = {
    box(92, 4, 84, 28),
    in(0, 4, 36),
    lamp(0, 6, 19),
    label(9, 17, 38, "Gate"),
    toggle(0, 16, 17, 18, "KB"),
    in(2, 210, 4),
    in(1, 4, 60),
    label(9, 17, 62, "AM"),
    out(1, 240, 4),
    out(0, 240, 21),
    shape(9, 205, 20),
    value(2, 42, 34, 35, 58),
    value(5, 148, 34, 35, 58),
    knob(2, medium, 55, 50),
    knob(5, medium, 159, 50),
    cycle(1, 179, 20, 20, env_addsr_faces_0),
    value(4, 118, 34, 27, 6),
    label(9, 45, 49, "A"),
    label(9, 148, 49, "D2"),
    value(3, 80, 34, 35, 58),
    knob(3, medium, 91, 50),
    label(9, 81, 49, "D1"),
    label(9, 223, 22, "Env"),
    knob(4, medium, 126, 50),
    label(9, 116, 49, "L1"),
    value(6, 186, 34, 27, 6),
    knob(6, medium, 193, 50),
    label(9, 182, 49, "L2"),
    value(7, 216, 34, 35, 58),
    knob(7, medium, 227, 50),
    label(9, 219, 49, "R"),
    cycle(8, 70, 17, 20, env_addsr_faces_1),
    label(9, 37, 19, "Sustain"),
    label(9, 178, 9, "Shape"),
    cycle(10, 37, 59, 15),
};

// EnvMulti: Envelope Multi
constexpr Face env_multi_faces_0[] = {text("L1"), text("L2"), text("L3"), text("Trg")};
constexpr Face env_multi_faces_1[] = {icon(22), icon(23), icon(24), icon(25)};
// In show(10, 10) the first 10 is the kind and the second the dependency. The second matches index
// 10, the shape control, so renumbering the parameters affects it but not the first.
constexpr Display env_multi_displays[] = {
    show(10, 10), // 0
    show(10, 10), // 1
    show(10, 10), // 2
    show(10, 10), // 3
    show(58),     // 4
    show(58),     // 5
    show(58),     // 6
    show(58),     // 7
    none,         // 8
    none,         // 9
    none,         // 10
    none,         // 11
    none,         // 12
};
// Times and levels alternate on the panel but are grouped by number: 0 to 3 are L1 to L4, and 4 to
// 7 are T1 to T4. The pairs repeat every 60 units, so T2 has its box at 13 + 60 = 73 and L2 at 47
// + 60 = 107. The short lines at y 42 link each T label to its L label.
constexpr Item env_multi_items[] = {
    box(92, 4, 84, 28),
    in(1, 210, 4),
    out(1, 240, 4),
    toggle(11, 16, 16, 18, "KB"),
    out(0, 240, 21),
    in(0, 4, 28),
    lamp(0, 6, 18),
    label(9, 17, 30, "Gate"),
    label(9, 40, 19, "AM"),
    in(2, 42, 28),
    value(0, 47, 49, 24, 10),
    knob(0, medium, 49, 65),
    label(9, 55, 40, "L1"),
    value(1, 107, 49, 24, 10),
    knob(1, medium, 109, 65),
    label(9, 115, 40, "L2"),
    value(2, 167, 49, 24, 10),
    knob(2, medium, 169, 65),
    label(9, 173, 40, "L3"),
    value(3, 227, 49, 24, 10),
    knob(3, medium, 229, 65),
    label(9, 232, 40, "L4"),
    value(4, 13, 49, 32, 58),
    knob(4, medium, 22, 65),
    label(9, 27, 40, "T1"),
    value(5, 73, 49, 32, 58),
    knob(5, medium, 80, 65),
    label(9, 85, 40, "T2"),
    value(6, 133, 49, 32, 58),
    knob(6, medium, 140, 65),
    label(9, 145, 40, "T3"),
    value(7, 193, 49, 32, 58),
    knob(7, medium, 200, 65),
    label(9, 204, 40, "T4"),
    label(9, 223, 22, "Env"),
    hline(39, 42, 12, true),
    hline(99, 42, 12, true),
    cycle(9, 68, 24, 20, env_multi_faces_0),
    hline(158, 42, 12, true),
    cycle(12, 179, 20, 20, env_multi_faces_1),
    label(9, 59, 15, "Sustain"),
    shape(10, 205, 20),
    label(9, 178, 10, "Shape"),
    hline(217, 42, 12, true),
    cycle(8, 4, 74, 15),
};

// Pairing the wrong display table with an item list would still compile, because the types are the
// same in each row. The third number rises with how far down the items start: ENV_D has 2 and
// stays above y 20, while ENV_MULTI has 6 and reaches 74.
constexpr Panel table[] = {
    {"ENV_D", 55, 2, env_d_displays, env_d_items},
    {"ENV_H", 41, 2, env_h_displays, env_h_items},
    {"ENV_ADR", 84, 3, env_adr_displays, env_adr_items},
    {"ENV_AHD", 46, 4, env_ahd_displays, env_ahd_items},
    {"MOD_AHD", 169, 5, mod_ahd_displays, mod_ahd_items},
    {"ENV_ADSR", 20, 4, env_adsr_displays, env_adsr_items},
    {"MOD_ADSR", 23, 5, mod_adsr_displays, mod_adsr_items},
    {"ENV_ADDSR", 119, 5, env_addsr_displays, env_addsr_items},
    {"ENV_MULTI", 52, 6, env_multi_displays, env_multi_items},
};

} // namespace

// The span takes its length from the array, so a new row needs no count elsewhere. It stays valid
// for the whole run because table has static storage.
std::span<const Panel> env() {
    return table;
}

} // namespace kelplugin::editor::panels::records
