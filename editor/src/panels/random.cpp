// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// RndPattern: Random Pattern
constexpr Face rnd_pattern_faces_0[] = {icon(34), icon(35), icon(36)};
// Positions in this array are the parameter indexes that the knob, value, steps, cycle and on
// items below pass as their first argument. The entries carry no index of their own, so inserting
// or dropping one shifts the later parameters. For instance, show(3) at position 3 pairs with
// value(3, 183, 13, 21, 3) and steps(3, 183, 30), while positions 5 and 6 belong to the cycle and
// on items and hold none.
constexpr Display rnd_pattern_displays[] = {
    show(5), // 0
    show(5), // 1
    show(0), // 2
    show(3), // 3
    show(0), // 4
    none,    // 5
    none,    // 6
};
// Inputs and outputs are numbered separately, so in(0) and out(0) are different ports. The last
// number of a value item repeats the first number of its display entry: value(1, 65, 28, 22, 5)
// goes with show(5) at position 1, so change both together.
constexpr Item rnd_pattern_items[] = {
    in(1, 4, 30),
    in(0, 4, 15),
    label(9, 22, 18, "Clk"),
    out(0, 240, 30),
    label(9, 80, 3, "pattern"),
    label(9, 22, 32, "Rst"),
    label(9, 121, 3, "Step/"),
    knob(2, medium, 155, 20),
    value(1, 65, 28, 22, 5),
    in(3, 51, 30),
    value(3, 183, 13, 21, 3),
    steps(3, 183, 30),
    value(0, 65, 13, 22, 5),
    label(9, 183, 3, "Loop"),
    in(2, 51, 15),
    label(9, 43, 17, "A"),
    cycle(5, 206, 29, 15, rnd_pattern_faces_0),
    on(6, 224, 29, 13),
    label(9, 44, 32, "B"),
    label(9, 121, 12, "Prob"),
    steps(0, 89, 15),
    steps(1, 89, 30),
    value(2, 147, 4, 32, 0),
    selector(0, 2, 208, 4, 43, 20),
    in(4, 117, 29),
    knob(4, small, 131, 22),
    hline(120, 32, 22, true),
};

// RandomA: Random A
constexpr Face random_a_faces_0[] = {text("Sub"), text("Lo"), text("Hi"), text("BPM"), text("Clk")};
constexpr Face random_a_faces_1[] = {text("Poly"), text("Mono")};
constexpr Face random_a_faces_2[] = {text("0%"), text("25%"), text("50%"), text("75%"),
                                     text("100%")};
constexpr Face random_a_faces_3[] = {icon(34), icon(35), icon(36)};
// This list has no "0%", so it can't be swapped with random_a_faces_2: the first face here is
// "25%", the first one there is "0%".
constexpr Face random_a_faces_4[] = {text("25%"), text("50%"), text("75%"), text("100%")};
// The 3 after the 66 matches the index of the cycle with the Sub, Lo, Hi, BPM and Clk faces. Keep
// the two in step if parameters are renumbered.
constexpr Display random_a_displays[] = {
    show(66, 3), // 0
    none,        // 1
    none,        // 2
    none,        // 3
    none,        // 4
    none,        // 5
    none,        // 6
};
constexpr Item random_a_items[] = {
    label(9, 18, 17, "Rate"),
    label(9, 77, 4, "Rate"),
    value(0, 101, 8, 40, 66),
    knob(0, medium, 143, 5),
    cycle(3, 74, 14, 25, random_a_faces_0),
    lamp(0, 226, 4),
    label(9, 197, 4, "Edge"),
    out(0, 239, 15),
    on(4, 238, 2, 13),
    in(0, 4, 15),
    cycle(1, 42, 14, 30, random_a_faces_1),
    cycle(5, 194, 14, 25, random_a_faces_2),
    cycle(2, 222, 14, 15, random_a_faces_3),
    label(9, 170, 4, "Step"),
    cycle(6, 167, 14, 25, random_a_faces_4),
};

// RandomB: Random B
constexpr Face random_b_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                     text("100%")};
constexpr Face random_b_faces_1[] = {text("Poly"), text("Mono")};
constexpr Face random_b_faces_2[] = {text("0%"), text("25%"), text("50%"), text("75%"),
                                     text("100%")};
constexpr Face random_b_faces_3[] = {text("Rate Sub"), text("Rate Lo"), text("Rate Hi"),
                                     text("BPM"), text("Clk")};
constexpr Face random_b_faces_4[] = {icon(34), icon(35), icon(36)};
// The same pairing as in RandomA, but the rate range cycle is parameter 7 here, so the entry reads
// show(66, 7). Parameters 3 and 4 have a display entry although no value item draws them.
constexpr Display random_b_displays[] = {
    show(66, 7), // 0
    none,        // 1
    none,        // 2
    show(0),     // 3
    show(0),     // 4
    none,        // 5
    none,        // 6
    none,        // 7
    none,        // 8
};
// The face arrays are numbered by the order in which the cycles appear here, not by parameter:
// cycle 2 takes random_b_faces_0 and cycle 1 takes random_b_faces_1. The hline at x 8 runs 22 to
// the right, to x 30, and so joins input 1 at x 4 to small knob 3 at x 18.
constexpr Item random_b_items[] = {
    in(1, 4, 29),
    knob(3, small, 18, 22),
    hline(8, 32, 22, true),
    in(0, 4, 13),
    knob(0, medium, 125, 20),
    knob(4, medium, 181, 20),
    cycle(2, 151, 20, 25, random_b_faces_0),
    label(9, 181, 10, "Step"),
    out(0, 240, 30),
    on(5, 224, 29, 13),
    value(0, 82, 23, 40, 66),
    label(9, 17, 13, "Rate"),
    label(9, 154, 10, "KBT"),
    cycle(1, 46, 21, 30, random_b_faces_1),
    lamp(0, 242, 21),
    cycle(8, 211, 14, 25, random_b_faces_2),
    cycle(7, 81, 8, 42, random_b_faces_3),
    label(9, 213, 4, "Edge"),
    cycle(6, 206, 29, 15, random_b_faces_4),
};

// RndTrig: Random Trig
constexpr Face rnd_trig_faces_0[] = {text("Poly"), text("Mono")};
constexpr Display rnd_trig_displays[] = {
    show(17), // 0
    show(0),  // 1
    none,     // 2
    none,     // 3
};
// Inputs 2 and 3 sit side by side under one "Seed" label. Input 3 is the one tied to small knob 1,
// by the line from x 120 to x 142.
constexpr Item rnd_trig_items[] = {
    in(0, 4, 15),
    out(0, 239, 15),
    label(9, 22, 17, "Clk"),
    knob(0, medium, 190, 5),
    in(2, 103, 14),
    toggle(2, 238, 2, 13, "M"),
    in(1, 68, 15),
    label(9, 161, 2, "Prob"),
    box(214, 4, 21, 22),
    label(9, 86, 17, "Rst"),
    in(3, 118, 14),
    label(9, 98, 4, "Seed"),
    knob(1, small, 132, 7),
    hline(120, 17, 22, true),
    value(0, 155, 12, 32, 17),
    cycle(3, 36, 14, 30, rnd_trig_faces_0),
};

// RndClkA: Random Clock A
constexpr Face rnd_clk_a_faces_0[] = {text("Poly"), text("Mono")};
constexpr Face rnd_clk_a_faces_1[] = {icon(34), icon(35), icon(36)};
constexpr Display rnd_clk_a_displays[] = {
    show(0), // 0
    none,    // 1
    none,    // 2
    none,    // 3
    none,    // 4
};
constexpr Item rnd_clk_a_items[] = {
    label(9, 22, 17, "Clk"),
    in(0, 4, 15),
    knob(0, medium, 198, 5),
    out(0, 240, 15),
    label(9, 170, 2, "Step"),
    cycle(1, 36, 14, 30, rnd_clk_a_faces_0),
    on(4, 239, 2, 13),
    cycle(3, 222, 14, 15, rnd_clk_a_faces_1),
    toggle(2, 122, 8, 38, "Dice"),
    in(1, 68, 15),
    value(0, 163, 12, 32, 0),
    label(9, 86, 17, "Rst"),
    in(2, 103, 14),
    label(9, 98, 4, "Seed"),
};

// RndClkB: Random Clock B
constexpr Face rnd_clk_b_faces_0[] = {text("Poly"), text("Mono")};
constexpr Face rnd_clk_b_faces_1[] = {icon(34), icon(35), icon(36)};
constexpr Display rnd_clk_b_displays[] = {
    show(0), // 0
    none,    // 1
    none,    // 2
    none,    // 3
    show(0), // 4
};
constexpr Item rnd_clk_b_items[] = {
    in(0, 4, 15),
    out(0, 240, 30),
    label(9, 23, 17, "Clk"),
    knob(0, medium, 192, 20),
    toggle(2, 239, 15, 13, "M"),
    in(1, 4, 29),
    label(9, 165, 7, "Step"),
    selector(0, 2, 79, 27, 41, 14),
    label(9, 77, 16, "Character"),
    label(9, 23, 31, "Rst"),
    in(2, 52, 29),
    label(9, 48, 18, "Seed"),
    value(0, 186, 4, 32, 0),
    cycle(3, 125, 8, 28, rnd_clk_b_faces_0),
    in(3, 150, 29),
    knob(4, small, 165, 22),
    hline(153, 32, 22, true),
    cycle(1, 222, 29, 15, rnd_clk_b_faces_1),
};

// The third number rises with how far down the items reach: the panels with 2 have their lowest
// item at y 17, those with 3 reach y 31 or 32.
constexpr Panel table[] = {
    {"RND_PATTERN", 208, 3, rnd_pattern_displays, rnd_pattern_items},
    {"RANDOM_A", 200, 2, random_a_displays, random_a_items},
    {"RANDOM_B", 202, 3, random_b_displays, random_b_items},
    {"RND_TRIG", 205, 2, rnd_trig_displays, rnd_trig_items},
    {"RND_CLK_A", 204, 2, rnd_clk_a_displays, rnd_clk_a_items},
    {"RND_CLK_B", 206, 3, rnd_clk_b_displays, rnd_clk_b_items},
};

} // namespace

// This stands outside the unnamed namespace so that it has external linkage and matches the
// declaration in records.hpp. The enclosing namespace keeps it apart from the POSIX function of
// the same name.
std::span<const Panel> random() {
    // The span takes its length from the array, and the array has static storage, so the result
    // stays valid for the whole run.
    return table;
}

} // namespace kelplugin::editor::panels::records
