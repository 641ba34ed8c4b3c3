// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// LfoA: LFO A
constexpr Face lfo_a_faces_0[] = {text("Off"), text("25%"), text("50%"), text("75%"), text("100%")};
// The position in this array differs from the icon number, because icons 5 and 6 are left out:
// position 4 shows icon 7, and position 5 shows icon 8.
constexpr Face lfo_a_faces_1[] = {icon(1), icon(2), icon(3), icon(4), icon(7), icon(8)};
constexpr Face lfo_a_faces_2[] = {text("Poly"), text("Mono")};
constexpr Face lfo_a_faces_3[] = {text("Rate Sub"), text("Rate Lo"), text("Rate Hi"), text("BPM"),
                                  text("Clk")};
// A slot may name a later one: the rate in slot 0 points forward to slot 7, the range cycle with
// Rate Sub to Clk.
constexpr Display lfo_a_displays[] = {
    show(66, 7), // 0
    none,        // 1
    none,        // 2
    show(0),     // 3
    none,        // 4
    none,        // 5
    none,        // 6
    none,        // 7
};
// Input 1, the small knob and the flagged hline belong together: the knob sits 14 right of and 7
// above the input, and the wire starts just inside the connector. The other LFO panels keep the
// same offsets for their small knobs.
constexpr Item lfo_a_items[] = {
    in(1, 4, 29),
    knob(3, small, 18, 22),
    hline(8, 32, 22, true),
    in(0, 4, 14),
    knob(0, medium, 121, 20),
    cycle(2, 166, 29, 25, lfo_a_faces_0),
    row(4, 6, 148, 4, 18, lfo_a_faces_1),
    out(0, 240, 30),
    on(5, 224, 29, 13),
    value(0, 78, 23, 40, 66),
    label(9, 18, 14, "Rate"),
    label(9, 147, 31, "KBT"),
    cycle(1, 43, 24, 30, lfo_a_faces_2),
    shape(6, 206, 29),
    lamp(0, 242, 21),
    cycle(7, 77, 9, 42, lfo_a_faces_3),
};

// LfoB: LFO B
constexpr Face lfo_b_faces_0[] = {text("1"), text("2"), text("3"), text("4"), text("5")};
// Each position is worth 25 percent, so position 3 reads 75%; the order carries the meaning.
constexpr Face lfo_b_faces_1[] = {text("Off"), text("25%"), text("50%"), text("75%"), text("100%")};
constexpr Face lfo_b_faces_2[] = {text("Rate Sub"), text("Rate Lo"), text("Rate Hi"), text("BPM"),
                                  text("Clk")};
constexpr Face lfo_b_faces_3[] = {text("Poly"), text("Mono")};
// The same control has a different slot on each LFO. The range cycle is slot 2 here, 7 on LFO A, 3
// on LFO C and 1 on LFO Shape A, so show arguments cannot be copied between panels.
constexpr Display lfo_b_displays[] = {
    show(66, 2), // 0
    show(0),     // 1
    none,        // 2
    none,        // 3
    none,        // 4
    none,        // 5
    show(22),    // 6
    none,        // 7
    none,        // 8
    show(0),     // 9
};
// Output 1 sits at the left edge under the "Snc" label, among the inputs, while output 0 is at the
// right. Small knob 1 is wired to input 1 and small knob 9 to input 3.
constexpr Item lfo_b_items[] = {
    knob(1, small, 59, 37),
    in(1, 45, 44),
    in(0, 28, 44),
    hline(48, 47, 22, true),
    row(4, 4, 126, 4, 18, lfo_b_faces_0),
    knob(0, medium, 87, 35),
    out(0, 240, 45),
    on(7, 224, 44, 13),
    value(0, 78, 18, 40, 66),
    label(9, 143, 23, "Phase"),
    shape(8, 206, 44),
    lamp(0, 242, 36),
    cycle(3, 112, 44, 25, lfo_b_faces_1),
    label(9, 116, 35, "KBT"),
    cycle(2, 77, 4, 42, lfo_b_faces_2),
    box(199, 4, 52, 28),
    in(2, 4, 16),
    out(1, 4, 45),
    label(9, 22, 18, "Rst"),
    in(3, 140, 44),
    hline(144, 47, 22, true),
    knob(9, small, 154, 37),
    label(9, 33, 35, "Rate"),
    knob(6, medium, 176, 35),
    label(9, 4, 36, "Snc"),
    cycle(5, 43, 19, 30, lfo_b_faces_3),
    value(6, 170, 20, 25, 22),
};

// LfoC: LFO C
constexpr Face lfo_c_faces_0[] = {text("Rate Sub"), text("Rate Lo"), text("Rate Hi"), text("BPM"),
                                  text("Clk")};
constexpr Face lfo_c_faces_1[] = {icon(1), icon(2), icon(3), icon(4),
                                  icon(5), icon(6), icon(7), icon(8)};
constexpr Face lfo_c_faces_2[] = {text("Poly"), text("Mono")};
constexpr Display lfo_c_displays[] = {
    show(66, 3), // 0
    none,        // 1
    none,        // 2
    none,        // 3
    none,        // 4
};
// The first argument of selector is not a display slot: slot 0 is the rate knob, yet selector 0
// picks among the icons. Its 8 matches the eight faces passed at the end.
constexpr Item lfo_c_items[] = {
    label(9, 18, 17, "Rate"),
    shape(2, 222, 14),
    value(0, 122, 8, 40, 66),
    knob(0, medium, 165, 5),
    cycle(3, 77, 9, 42, lfo_c_faces_0),
    lamp(0, 226, 4),
    selector(0, 8, 189, 4, 31, 22, lfo_c_faces_1),
    out(0, 239, 15),
    on(4, 238, 3, 13),
    in(0, 4, 15),
    cycle(1, 42, 14, 30, lfo_c_faces_2),
};

// LfoShpA: LFO Shape A
constexpr Face lfo_shp_a_faces_0[] = {text("Rate Sub"), text("Rate Lo"), text("Rate Hi"),
                                      text("BPM"), text("Clk")};
constexpr Face lfo_shp_a_faces_1[] = {text("Poly"), text("Mono")};
constexpr Face lfo_shp_a_faces_2[] = {text("Off"), text("25%"), text("50%"), text("75%"),
                                      text("100%")};
constexpr Face lfo_shp_a_faces_3[] = {text("1"), text("2"), text("3"), text("4"), text("5")};
// Slots 3, 6 and 8 are the small knobs on the wired inputs; slots 0, 5 and 7 are the rate, shape
// and phase knobs.
constexpr Display lfo_shp_a_displays[] = {
    show(66, 1), // 0
    none,        // 1
    none,        // 2
    show(0),     // 3
    none,        // 4
    show(5),     // 5
    show(0),     // 6
    show(22),    // 7
    show(0),     // 8
    none,        // 9
    none,        // 10
    none,        // 11
};
// Input numbers do not rise with slot numbers here: small knob 3 is wired to input 1, knob 6 to
// input 4 and knob 8 to input 3. Knob 8 stands below Shape and knob 6 below Phase, so pair them by
// position.
constexpr Item lfo_shp_a_items[] = {
    out(0, 240, 60),
    on(4, 224, 59, 13),
    label(9, 119, 19, "Shape"),
    in(2, 4, 26),
    in(0, 23, 59),
    in(1, 40, 59),
    knob(3, small, 54, 52),
    hline(43, 62, 22, true),
    label(9, 28, 50, "Rate"),
    knob(5, medium, 121, 28),
    cycle(1, 74, 19, 42, lfo_shp_a_faces_0),
    knob(0, medium, 84, 50),
    in(5, 25, 26),
    cycle(9, 41, 36, 30, lfo_shp_a_faces_1),
    in(4, 163, 59),
    knob(6, small, 177, 52),
    hline(167, 62, 22, true),
    box(199, 4, 52, 28),
    label(9, 26, 17, "Dir"),
    shape(10, 206, 59),
    lamp(0, 242, 51),
    knob(7, medium, 176, 28),
    label(9, 156, 19, "Phase"),
    cycle(2, 44, 22, 25, lfo_shp_a_faces_2),
    label(9, 48, 14, "KBT"),
    in(3, 125, 59),
    knob(8, small, 139, 52),
    hline(129, 62, 22, true),
    row(11, 6, 92, 4, 18, lfo_shp_a_faces_3),
    out(1, 4, 60),
    label(9, 4, 17, "Rst"),
    value(0, 75, 33, 40, 66),
    value(7, 146, 32, 27, 22),
    label(9, 4, 51, "Snc"),
};

// Heights grow with the lowest items: LFO_C stays above y 20 with 2, while LFO_SHP_A reaches y 62
// with 5. An item added lower down may need a larger height.
constexpr Panel table[] = {
    {"LFO_A", 26, 3, lfo_a_displays, lfo_a_items},
    {"LFO_B", 190, 4, lfo_b_displays, lfo_b_items},
    {"LFO_C", 24, 2, lfo_c_displays, lfo_c_items},
    {"LFO_SHP_A", 25, 5, lfo_shp_a_displays, lfo_shp_a_items},
};

} // namespace

// Every LFO has parameters, so no row needs an empty display list. The span views static data and
// stays valid after the call.
std::span<const Panel> lfo() {
    return table;
}

} // namespace kelplugin::editor::panels::records
