// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// ShpStatic: Shape Static
constexpr Face shp_static_faces_0[] = {icon(30), icon(31), icon(32), icon(33)};
constexpr Display shp_static_displays[] = {
    none, // 0
    none, // 1
};
// In a row item the 4 is the number of faces, followed by x, y and the width of one face. Four
// faces of 22 from x 96 end at x 184, clear of input 0 at x 210. The count has to match the face
// array.
constexpr Item shp_static_items[] = {
    out(0, 240, 11),
    in(0, 210, 11),
    hline(210, 16, 40),
    on(1, 224, 11, 13),
    row(0, 4, 96, 8, 22, shp_static_faces_0),
};

// Clip: Clip
constexpr Face clip_faces_0[] = {text("Asym"), text("Sym")};
constexpr Display clip_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
    none,    // 3
};
// Only the medium knob, parameter 1, has its number drawn: the value item ends at x 121 + 26 =
// 147, just before the knob at x 150. Small knob 0 goes with input 1, joined by the line from x 82
// to x 104.
constexpr Item clip_items[] = {
    in(1, 78, 14),
    knob(0, small, 92, 7),
    hline(82, 17, 22, true),
    value(1, 121, 12, 26, 0),
    in(0, 210, 11),
    knob(1, medium, 150, 5),
    label(9, 4, 16, "Shape"),
    label(9, 113, 2, "Clip Lev"),
    box(174, 4, 34, 22),
    out(0, 240, 11),
    on(3, 224, 10, 13),
    hline(214, 16, 34),
    cycle(2, 32, 14, 32, clip_faces_0),
};

// Rect: Rectifier
constexpr Face rect_faces_0[] = {icon(26), icon(27), icon(28), icon(29)};
constexpr Display rect_displays[] = {
    none, // 0
    none, // 1
};
constexpr Item rect_items[] = {
    in(0, 210, 11),
    out(0, 240, 11),
    on(1, 224, 10, 13),
    hline(212, 16, 36),
    row(0, 4, 96, 8, 22, rect_faces_0),
};

// ShpExp: Shape Exp
constexpr Face shp_exp_faces_0[] = {text("x2"), text("x3"), text("x4"), text("x5")};
constexpr Display shp_exp_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
    none,    // 3
};
// Here parameter 0 is the medium knob and parameter 1 the small one beside input 1, the reverse of
// Clip, Overdrive and WaveWrap. Take the indexes from the right panel when copying items.
constexpr Item shp_exp_items[] = {
    knob(0, medium, 149, 5),
    in(1, 108, 14),
    knob(1, small, 122, 7),
    hline(110, 17, 22, true),
    in(0, 210, 11),
    out(0, 240, 11),
    row(3, 4, 43, 13, 16, shp_exp_faces_0),
    box(173, 4, 34, 22),
    hline(214, 16, 34),
    on(2, 224, 10, 13),
    label(9, 15, 16, "Curve"),
};

// Saturate: Saturate
constexpr Face saturate_faces_0[] = {text("1"), text("2"), text("3"), text("4")};
constexpr Display saturate_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
    none,    // 3
};
// The layout is that of ShpExp except for the faces, which are 13 wide instead of 16. The row
// therefore ends at x 43 + 52 = 95 rather than at x 107.
constexpr Item saturate_items[] = {
    knob(0, medium, 149, 5),
    in(1, 108, 14),
    knob(1, small, 122, 7),
    hline(110, 17, 22, true),
    in(0, 210, 11),
    out(0, 240, 11),
    row(3, 4, 43, 13, 13, saturate_faces_0),
    box(173, 4, 34, 22),
    hline(214, 16, 34),
    on(2, 224, 10, 13),
    label(9, 15, 16, "Curve"),
};

// Overdrive: Overdrive
constexpr Face overdrive_faces_0[] = {text("Asym"), text("Sym")};
constexpr Face overdrive_faces_1[] = {text("Soft"), text("Hard"), text("Fat"), text("Heavy")};
constexpr Display overdrive_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
    none,    // 3
    none,    // 4
};
// The on button is parameter 2 and the two cycles follow it, with "Type" at 3 and "Shape" at 4. In
// Clip the shape cycle is 2 and the button 3.
constexpr Item overdrive_items[] = {
    in(1, 108, 14),           knob(0, small, 122, 7),
    knob(1, medium, 149, 5),  hline(110, 17, 22, true),
    box(173, 4, 34, 22),      in(0, 210, 11),
    out(0, 240, 11),          on(2, 224, 10, 13),
    hline(214, 16, 32),       cycle(4, 32, 14, 30, overdrive_faces_0),
    label(9, 4, 16, "Shape"), cycle(3, 68, 14, 36, overdrive_faces_1),
    label(9, 77, 4, "Type"),
};

// WaveWrap: Wave Wrapper
constexpr Display wave_wrap_displays[] = {
    show(0), // 0
    show(0), // 1
    none,    // 2
};
constexpr Item wave_wrap_items[] = {
    in(1, 108, 14),          knob(0, small, 122, 7), hline(110, 17, 22, true),
    knob(1, medium, 149, 5), in(0, 210, 11),         box(173, 4, 34, 22),
    on(2, 224, 10, 13),      out(0, 240, 11),        hline(214, 16, 32),
};

// Seven panels share the third number 2, and their items stay within the same height; the tallest
// box ends at y 4 + 22 = 26.
constexpr Panel table[] = {
    {"SHP_STATIC", 83, 2, shp_static_displays, shp_static_items},
    {"CLIP", 61, 2, clip_displays, clip_items},
    {"RECT", 82, 2, rect_displays, rect_items},
    {"SHP_EXP", 34, 2, shp_exp_displays, shp_exp_items},
    {"SATURATE", 28, 2, saturate_displays, saturate_items},
    {"OVERDRIVE", 62, 2, overdrive_displays, overdrive_items},
    {"WAVE_WRAP", 74, 2, wave_wrap_displays, wave_wrap_items},
};

} // namespace

std::span<const Panel> shaper() {
    // Rows come out in the order written above, which is not the order of their second numbers.
    return table;
}

} // namespace kelplugin::editor::panels::records
