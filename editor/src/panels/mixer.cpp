// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// MixStereo: Mixer Stereo
constexpr Display mix_stereo_displays[] = {
    show(0), // 0
    show(0), // 1
    show(0), // 2
    show(0), // 3
    show(0), // 4
    show(0), // 5
    show(7), // 6
    show(7), // 7
    show(7), // 8
    show(7), // 9
    show(7), // 10
    show(7), // 11
    show(0), // 12
};
// Channel strips repeat every 32 units, with two slots each: channel n, counted from 0, has its
// level in slot n and its pan in slot n + 6. Channel 6 is thus n = 5, with slots 5 and 11 and its
// input at 9 + 5 * 32 = 169. Labels count from 1, so "1" stands by input 0. Slot 12 is the master,
// and outputs and meters 0 and 1 are left and right.
constexpr Item mix_stereo_items[] = {
    knob(6, reset, 21, 22),
    knob(0, medium, 20, 50),
    meter(0, 207, 55),
    in(0, 9, 22),
    label(9, 13, 14, "1"),
    knob(7, reset, 53, 22),
    knob(1, medium, 52, 50),
    meter(1, 231, 55),
    in(1, 41, 22),
    label(9, 44, 14, "2"),
    knob(8, reset, 85, 22),
    knob(2, medium, 84, 50),
    in(2, 73, 22),
    label(9, 76, 14, "3"),
    knob(9, reset, 117, 22),
    knob(3, medium, 116, 50),
    in(3, 105, 22),
    label(9, 108, 14, "4"),
    knob(10, reset, 149, 22),
    knob(4, medium, 148, 50),
    in(4, 137, 22),
    label(9, 140, 14, "5"),
    knob(11, reset, 181, 22),
    knob(5, medium, 180, 50),
    in(5, 169, 22),
    label(9, 172, 14, "6"),
    label(9, 4, 37, "Pan"),
    label(9, 4, 62, "Lvl"),
    knob(12, big, 218, 14),
    out(1, 240, 60),
    out(0, 216, 60),
    label(9, 214, 40, "Master"),
    label(9, 209, 4, "Main Out"),
    label(9, 219, 51, "L"),
    label(9, 243, 51, "R"),
};

// Pan: Pan
constexpr Face pan_faces_0[] = {text("Log"), text("Lin")};
// Slot 0 is the small knob on the wired input and slot 1 is the pan position. The faders below use
// the opposite order, so slots cannot be carried over.
constexpr Display pan_displays[] = {
    show(0), // 0
    show(5), // 1
    none,    // 2
};
// The L and R labels appear twice: at 133 and 162 they flank the pan knob, and at 203 and 232 they
// mark the outputs.
constexpr Item pan_items[] = {
    in(1, 87, 14),          knob(0, small, 101, 7), hline(91, 17, 22, true),
    knob(1, reset, 140, 3), in(0, 180, 13),         out(0, 210, 13),
    label(9, 133, 17, "L"), out(1, 240, 13),        label(9, 203, 16, "L"),
    label(9, 162, 17, "R"), label(9, 232, 16, "R"), cycle(2, 42, 14, 30, pan_faces_0),
};

// Fade1-2: Fader 1-2
constexpr Display fade1_displays[] = {
    show(24), // 0
    show(0),  // 1
};
// Output 0 is left and output 1 right. Input 0 is the signal, so the wired input for the small
// knob is number 1.
constexpr Item fade1_items[] = {
    knob(0, medium, 140, 5), in(0, 180, 13),          out(1, 240, 13),
    label(9, 133, 17, "L"),  label(9, 163, 17, "R"),  label(9, 203, 16, "L"),
    out(0, 210, 13),         label(9, 233, 16, "R"),  in(1, 87, 14),
    knob(1, small, 101, 7),  hline(91, 17, 22, true),
};

// Fade2-1: Fader 2-1
constexpr Display fade2_displays[] = {
    show(23), // 0
    show(0),  // 1
};
// With two signal inputs the small knob's input becomes number 2, not 1 as on the 1-2 fader. The 1
// and 2 labels beside the knob show which input each end favours.
constexpr Item fade2_items[] = {
    in(0, 180, 13),         knob(0, medium, 140, 5), out(0, 240, 13),
    in(1, 210, 13),         label(9, 135, 16, "1"),  label(9, 163, 16, "2"),
    label(9, 176, 16, "1"), label(9, 204, 16, "2"),  knob(1, small, 101, 7),
    in(2, 87, 14),          hline(91, 17, 22, true),
};

// X-Fade: Cross Fader
constexpr Face x_fade_faces_0[] = {text("Log"), text("Lin")};
constexpr Display x_fade_displays[] = {
    show(0), // 0
    show(5), // 1
    none,    // 2
};
// This is the pan layout turned round: two inputs and one output, with the same slots and knob
// positions. The small knob's input is number 2 because 0 and 1 carry the signals.
constexpr Item x_fade_items[] = {
    knob(1, reset, 140, 3), in(0, 180, 13),         in(1, 210, 13),
    in(2, 87, 14),          knob(0, small, 101, 7), hline(91, 17, 22, true),
    out(0, 240, 13),        label(9, 134, 17, "1"), label(9, 162, 17, "2"),
    label(9, 176, 16, "1"), label(9, 204, 16, "2"), cycle(2, 42, 14, 30, x_fade_faces_0),
};

// Mix1-1A: Mixer 1-1 A
constexpr Face mix11_a_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
// Slot 0 names slot 2, the Exp/Lin/dB cycle, which leaves slot 1 for the channel toggle.
constexpr Display mix11_a_displays[] = {
    show(27, 2), // 0
    none,        // 1
    none,        // 2
};
// The knob has no value box, though its slot still carries show; a display entry is needed with or
// without a readout on the panel. Chain is input 1, just after the channel input.
constexpr Item mix11_a_items[] = {
    knob(0, medium, 158, 5),
    in(0, 210, 11),
    cycle(2, 43, 14, 30, mix11_a_faces_0),
    hline(216, 16, 30),
    out(0, 240, 11),
    label(9, 18, 17, "Chain"),
    toggle(1, 112, 8, 43, "Ch 1"),
    in(1, 4, 15),
};

// Mix1-1S: Mixer 1-1 Stereo
constexpr Face mix11_s_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
constexpr Display mix11_s_displays[] = {
    show(27, 2), // 0
    none,        // 1
    none,        // 2
};
// Inputs come in left/right pairs: 0 and 1 for the channel at the right, 2 and 3 for the chain at
// the left edge. A single toggle and a single knob cover both sides.
constexpr Item mix11_s_items[] = {
    knob(0, medium, 156, 5), in(1, 202, 13),
    in(0, 182, 13),          label(9, 185, 3, "L"),
    label(9, 205, 3, "R"),   label(9, 17, 17, "L"),
    label(9, 37, 17, "R"),   cycle(2, 76, 14, 30, mix11_s_faces_0),
    out(1, 240, 13),         label(9, 45, 17, "Chain"),
    in(3, 24, 15),           toggle(1, 110, 8, 43, "Ch 1"),
    out(0, 220, 13),         in(2, 4, 15),
    label(9, 223, 3, "L"),   label(9, 243, 3, "R"),
};

// Mix2-1A: Mixer 2-1 A
constexpr Face mix21_a_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
// Slots are grouped by channel: level then toggle for channel 1 (0 and 1), the same for channel 2
// (2 and 3), and the shared cycle last in 4. Both levels name that one cycle.
constexpr Display mix21_a_displays[] = {
    show(27, 4), // 0
    none,        // 1
    show(27, 4), // 2
    none,        // 3
    none,        // 4
};
// The second strip is the first moved right by 82: toggle 77 to 159, input 120 to 202, knob 134 to
// 216.
constexpr Item mix21_a_items[] = {
    in(2, 4, 15),
    label(9, 18, 17, "Chain"),
    cycle(4, 43, 14, 30, mix21_a_faces_0),
    toggle(1, 77, 8, 40, "Ch 1"),
    in(0, 120, 11),
    knob(0, medium, 134, 5),
    toggle(3, 159, 8, 40, "Ch 2"),
    in(1, 202, 11),
    knob(2, medium, 216, 5),
    out(0, 240, 11),
};

// Mix2-1B: Mixer 2-1 B
constexpr Face mix21_b_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
// Here the toggle comes before the level in each pair, so the levels are slots 1 and 3, not 0 and
// 2 as on mixer 2-1 A.
constexpr Display mix21_b_displays[] = {
    none,        // 0
    show(27, 4), // 1
    none,        // 2
    show(27, 4), // 3
    none,        // 4
};
// The strips are 85 apart, and each readout's number must match its knob: slot 1 at 101 and 131,
// slot 3 at 186 and 216.
constexpr Item mix21_b_items[] = {
    in(2, 4, 15),
    label(9, 17, 17, "Chain"),
    cycle(4, 41, 14, 25, mix21_b_faces_0),
    toggle(0, 82, 14, 18, "Inv"),
    in(0, 70, 15),
    knob(1, medium, 131, 5),
    value(1, 101, 12, 28, 27),
    toggle(2, 167, 14, 18, "Inv"),
    in(1, 155, 15),
    knob(3, medium, 216, 5),
    value(3, 186, 12, 28, 27),
    out(0, 240, 15),
};

// Mix4-1A: Mixer 4-1 A
constexpr Item mix41_a_items[] = {
    in(0, 76, 13),         in(1, 114, 13),        label(9, 80, 3, "1"),
    label(9, 118, 3, "2"), in(2, 152, 13),        label(9, 155, 3, "3"),
    in(3, 190, 13),        label(9, 193, 3, "4"), out(0, 240, 13),
};

// Mix4-1B: Mixer 4-1 B
constexpr Face mix41_b_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
constexpr Display mix41_b_displays[] = {
    show(27, 4), // 0
    show(27, 4), // 1
    show(27, 4), // 2
    show(27, 4), // 3
    none,        // 4
};
// Strips repeat every 38 units, and each knob sits 14 to the right of its input: 76 and 90 for the
// first, 190 and 204 for the last. The chain takes input 4, after the four channels.
constexpr Item mix41_b_items[] = {
    cycle(4, 42, 14, 30, mix41_b_faces_0),
    in(0, 76, 13),
    knob(0, medium, 90, 5),
    label(9, 85, 4, "1"),
    in(1, 114, 13),
    knob(1, medium, 128, 5),
    label(9, 123, 4, "2"),
    in(2, 152, 13),
    knob(2, medium, 166, 5),
    label(9, 161, 4, "3"),
    in(3, 190, 13),
    knob(3, medium, 204, 5),
    label(9, 198, 4, "4"),
    out(0, 240, 13),
    meter(0, 231, 10),
    in(4, 4, 14),
    label(9, 18, 17, "Chain"),
};

// Mix4-1C: Mixer 4-1 C
constexpr Face mix41_c_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
// The leading space makes " 0dB" as long as "-6dB". It is part of the face text, so a search for
// "0dB" alone still finds it but an exact comparison does not.
constexpr Face mix41_c_faces_1[] = {text(" 0dB"), text("-6dB")};
// Channel n has its level in slot n and its toggle in slot n + 4. Slot 8 is the pad and slot 9 the
// Exp/Lin/dB cycle, which is why the levels name 9.
constexpr Display mix41_c_displays[] = {
    show(27, 9), // 0
    show(27, 9), // 1
    show(27, 9), // 2
    show(27, 9), // 3
    none,        // 4
    none,        // 5
    none,        // 6
    none,        // 7
    none,        // 8
    none,        // 9
};
// Strips repeat every 48 units. The two cycles at the left look alike in code, but slot 9 takes
// faces_0 and slot 8 takes faces_1; the upper one is the curve and the lower one the pad.
constexpr Item mix41_c_items[] = {
    in(0, 48, 23),
    knob(0, medium, 62, 16),
    label(9, 43, 25, "1"),
    knob(1, medium, 110, 16),
    in(1, 96, 23),
    label(9, 90, 25, "2"),
    knob(2, medium, 158, 16),
    in(2, 144, 23),
    label(9, 138, 25, "3"),
    knob(3, medium, 206, 16),
    in(3, 192, 23),
    label(9, 186, 25, "4"),
    out(0, 240, 45),
    meter(0, 242, 27),
    in(4, 240, 4),
    label(9, 216, 5, "Chain"),
    toggle(4, 41, 42, 43, "Ch 1"),
    toggle(5, 89, 42, 43, "Ch 2"),
    toggle(6, 137, 42, 43, "Ch 3"),
    toggle(7, 185, 42, 43, "Ch 4"),
    label(9, 14, 34, "Pad"),
    cycle(9, 6, 19, 25, mix41_c_faces_0),
    cycle(8, 6, 43, 30, mix41_c_faces_1),
};

// Mix4-1S: Mixer 4-1 Stereo
constexpr Face mix41_s_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
// There is no pad here, so the Exp/Lin/dB cycle is slot 8 and the levels name 8. One level and one
// toggle serve each stereo pair.
constexpr Display mix41_s_displays[] = {
    show(27, 8), // 0
    show(27, 8), // 1
    show(27, 8), // 2
    show(27, 8), // 3
    none,        // 4
    none,        // 5
    none,        // 6
    none,        // 7
    none,        // 8
};
// Channel n uses inputs 2n and 2n + 1 for left and right, so channel 4 (n = 3) has 6 and 7 and the
// chain follows with 8 and 9. Strips are 54 apart, and output and meter numbers follow the same
// left-then-right order.
constexpr Item mix41_s_items[] = {
    knob(0, medium, 33, 17),
    in(1, 19, 24),
    in(0, 4, 24),
    label(9, 7, 16, "L"),
    label(9, 22, 16, "R"),
    knob(1, medium, 87, 17),
    in(3, 73, 24),
    toggle(5, 61, 42, 43, "Ch 2"),
    in(2, 58, 24),
    label(9, 61, 16, "L"),
    label(9, 76, 16, "R"),
    knob(2, medium, 141, 17),
    meter(1, 242, 27),
    out(1, 240, 45),
    label(9, 199, 5, "Chain"),
    in(9, 240, 4),
    in(5, 127, 24),
    toggle(4, 7, 42, 43, "Ch 1"),
    toggle(6, 115, 42, 43, "Ch 3"),
    in(4, 112, 24),
    label(9, 115, 16, "L"),
    label(9, 130, 16, "R"),
    knob(3, medium, 195, 17),
    in(7, 181, 24),
    toggle(7, 169, 42, 43, "Ch 4"),
    in(6, 166, 24),
    label(9, 169, 16, "L"),
    label(9, 184, 16, "R"),
    out(0, 223, 45),
    meter(0, 225, 27),
    in(8, 223, 4),
    label(9, 226, 19, "L"),
    label(9, 243, 19, "R"),
    cycle(8, 85, 4, 25, mix41_s_faces_0),
};

// Mix8-1A: Mixer 8-1 A
constexpr Face mix81_a_faces_0[] = {text(" 0dB"), text("-6dB"), text("-12dB")};
// One slot is still needed although it holds none, because the pad cycle refers to parameter 0.
constexpr Display mix81_a_displays[] = {
    none, // 0
};
// Inputs are 19 apart, so input 7 lies at 76 + 7 * 19 = 209, and label numbers run one ahead of
// input numbers.
constexpr Item mix81_a_items[] = {
    in(0, 76, 13),
    in(1, 95, 13),
    label(9, 80, 3, "1"),
    label(9, 99, 3, "2"),
    in(2, 114, 13),
    label(9, 118, 3, "3"),
    in(3, 133, 13),
    label(9, 136, 3, "4"),
    in(4, 152, 13),
    label(9, 156, 3, "5"),
    in(5, 171, 13),
    label(9, 175, 3, "6"),
    in(6, 190, 13),
    label(9, 194, 3, "7"),
    in(7, 209, 13),
    label(9, 213, 3, "8"),
    out(0, 240, 13),
    label(9, 4, 16, "Pad"),
    cycle(0, 22, 14, 30, mix81_a_faces_0),
    meter(0, 231, 10),
};

// Mix8-1B: Mixer 8-1 B
constexpr Face mix81_b_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
constexpr Face mix81_b_faces_1[] = {text(" 0dB"), text("-6dB"), text("-12dB")};
// The curve is slot 8 and the pad slot 9, the reverse of mixer 4-1 C, so the levels name 8 here.
constexpr Display mix81_b_displays[] = {
    show(27, 8), // 0
    show(27, 8), // 1
    show(27, 8), // 2
    show(27, 8), // 3
    show(27, 8), // 4
    show(27, 8), // 5
    show(27, 8), // 6
    show(27, 8), // 7
    none,        // 8
    none,        // 9
};
// Strips repeat every 25 units, with each knob 6 to the left of its input: 39 and 45 for the
// first, 214 and 220 for the last. The chain is input 8, sharing its number with the curve cycle
// in slot 8 but not linked to it.
constexpr Item mix81_b_items[] = {
    in(8, 240, 4),
    label(9, 216, 5, "Chain"),
    cycle(8, 6, 19, 25, mix81_b_faces_0),
    label(9, 14, 34, "Pad"),
    knob(0, medium, 39, 35),
    in(0, 45, 20),
    in(1, 70, 20),
    label(9, 40, 22, "1"),
    label(9, 64, 22, "2"),
    knob(1, medium, 64, 35),
    knob(2, medium, 89, 35),
    in(2, 95, 20),
    in(3, 120, 20),
    label(9, 89, 22, "3"),
    label(9, 114, 22, "4"),
    knob(3, medium, 114, 35),
    knob(4, medium, 139, 35),
    in(4, 145, 20),
    in(5, 170, 20),
    label(9, 139, 22, "5"),
    label(9, 164, 22, "6"),
    knob(5, medium, 164, 35),
    meter(0, 242, 27),
    out(0, 240, 45),
    in(6, 195, 20),
    knob(6, medium, 189, 35),
    label(9, 189, 22, "7"),
    in(7, 220, 20),
    knob(7, medium, 214, 35),
    label(9, 214, 22, "8"),
    cycle(9, 6, 43, 30, mix81_b_faces_1),
};

// MixFader: Mixer 8-1 Fader
constexpr Face mix_fader_faces_0[] = {text("Exp"), text("Lin"), text("dB")};
constexpr Face mix_fader_faces_1[] = {text(" 0dB"), text("-6dB"), text("-12dB")};
// Levels fill slots 0 to 7 and toggles 8 to 15, so channel n uses n and n + 8; "Ch8" is n = 7,
// with slots 7 and 15. The eight levels share the curve in slot 16, and slot 17 is the pad.
constexpr Display mix_fader_displays[] = {
    show(27, 16), // 0
    show(27, 16), // 1
    show(27, 16), // 2
    show(27, 16), // 3
    show(27, 16), // 4
    show(27, 16), // 5
    show(27, 16), // 6
    show(27, 16), // 7
    none,         // 8
    none,         // 9
    none,         // 10
    none,         // 11
    none,         // 12
    none,         // 13
    none,         // 14
    none,         // 15
    none,         // 16
    none,         // 17
};
// Eight strips stand 29 apart. A readout is 28 wide, which leaves a gap of 1, so there is no room
// to widen one without changing the pitch. For the last strip the readout is at 4 + 7 * 29 = 207
// and the slider at 12 + 7 * 29 = 215.
constexpr Item mix_fader_items[] = {
    knob(0, slider, 12, 53),
    toggle(8, 4, 117, 27, "Ch1"),
    in(0, 12, 22),
    value(0, 4, 37, 28, 27),
    in(1, 41, 22),
    value(1, 33, 37, 28, 27),
    in(2, 70, 22),
    value(2, 62, 37, 28, 27),
    in(3, 99, 22),
    value(3, 91, 37, 28, 27),
    in(4, 128, 22),
    value(4, 120, 37, 28, 27),
    in(5, 157, 22),
    value(5, 149, 37, 28, 27),
    in(6, 186, 22),
    value(6, 178, 37, 28, 27),
    in(7, 215, 22),
    value(7, 207, 37, 28, 27),
    knob(1, slider, 41, 53),
    knob(2, slider, 70, 53),
    knob(3, slider, 99, 53),
    knob(4, slider, 128, 53),
    knob(5, slider, 157, 53),
    knob(6, slider, 186, 53),
    knob(7, slider, 215, 53),
    out(0, 240, 120),
    toggle(9, 33, 117, 27, "Ch2"),
    toggle(10, 62, 117, 27, "Ch3"),
    toggle(11, 91, 117, 27, "Ch4"),
    toggle(12, 120, 117, 27, "Ch5"),
    toggle(13, 149, 117, 27, "Ch6"),
    toggle(14, 178, 117, 27, "Ch7"),
    toggle(15, 207, 117, 27, "Ch8"),
    label(9, 237, 92, "Out"),
    label(9, 159, 6, "Pad"),
    cycle(16, 90, 4, 25, mix_fader_faces_0),
    label(9, 209, 24, "8"),
    label(9, 180, 24, "7"),
    label(9, 151, 24, "6"),
    label(9, 122, 24, "5"),
    label(9, 93, 24, "4"),
    label(9, 64, 24, "3"),
    label(9, 35, 24, "2"),
    label(9, 7, 24, "1"),
    meter(0, 242, 102),
    label(9, 216, 5, "Chain"),
    in(8, 240, 4),
    cycle(17, 177, 4, 30, mix_fader_faces_1),
};

// MIX41_A has inputs and an output but no controls, so it is the one row that passes {}. MIX_FADER
// has height 9 for its long sliders and items down to y 120; the other heights are 2, 4 and 5. A
// panel defined above appears to callers only through its row here.
constexpr Panel table[] = {
    {"MIX_STEREO", 48, 5, mix_stereo_displays, mix_stereo_items},
    {"PAN", 47, 2, pan_displays, pan_items},
    {"FADE1", 113, 2, fade1_displays, fade1_items},
    {"FADE2", 114, 2, fade2_displays, fade2_items},
    {"X_FADE", 18, 2, x_fade_displays, x_fade_items},
    {"MIX11_A", 184, 2, mix11_a_displays, mix11_a_items},
    {"MIX11_S", 185, 2, mix11_s_displays, mix11_s_items},
    {"MIX21_A", 194, 2, mix21_a_displays, mix21_a_items},
    {"MIX21_B", 66, 2, mix21_b_displays, mix21_b_items},
    {"MIX41_A", 193, 2, {}, mix41_a_items},
    {"MIX41_B", 19, 2, mix41_b_displays, mix41_b_items},
    {"MIX41_C", 123, 4, mix41_c_displays, mix41_c_items},
    {"MIX41_S", 140, 4, mix41_s_displays, mix41_s_items},
    {"MIX81_A", 116, 2, mix81_a_displays, mix81_a_items},
    {"MIX81_B", 40, 4, mix81_b_displays, mix81_b_items},
    {"MIX_FADER", 161, 9, mix_fader_displays, mix_fader_items},
};

} // namespace

// The caller gets a read-only view of static rows, so it can keep the span but cannot change a
// panel through it.
std::span<const Panel> mixer() {
    return table;
}

} // namespace kelplugin::editor::panels::records
