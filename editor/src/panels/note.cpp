// Made by tools/legacy_panels/generate.py from the hardware's panel facts.
#include "panels/build.hpp"
#include "panels/records.hpp"

namespace kelplugin::editor::panels::records {

namespace {

using namespace build;

// NoteQuant: Note Quantizer
constexpr Display note_quant_displays[] = {
    show(46), // 0
    show(11), // 1
};
// The first argument of knob, value and stacked is a position in note_quant_displays, and the last
// argument of value repeats the show number found there: position 0 pairs 46 with show(46),
// position 1 pairs 11 with show(11). Change both sides together.
constexpr Item note_quant_items[] = {
    knob(0, medium, 114, 5),  value(0, 79, 12, 32, 46),
    label(9, 82, 2, "Range"), value(1, 145, 12, 23, 11),
    stacked(1, 171, 5),       label(9, 144, 2, "Notes"),
    in(0, 210, 11),           out(0, 240, 11),
};

// PartQuant: Partial Quantizer
constexpr Display part_quant_displays[] = {
    show(45), // 0
};
constexpr Item part_quant_items[] = {
    knob(0, medium, 148, 5), value(0, 105, 12, 40, 45), in(0, 210, 11),
    out(0, 240, 11),         label(9, 112, 2, "Range"),
};

// NoteScaler: Note Scaler
constexpr Display note_scaler_displays[] = {
    show(48), // 0
};
constexpr Item note_scaler_items[] = {
    value(0, 90, 12, 55, 48), knob(0, medium, 148, 5),   out(0, 240, 11),
    in(0, 210, 11),           label(9, 104, 2, "Range"),
};

// PitchTrack: Pitch tracker
constexpr Display pitch_track_displays[] = {
    show(29), // 0
};
// Output numbers do not follow the layout: from left to right they are 0 (Period, x 173), 2 (Gate,
// x 199) and 1 (Pitch, x 240). Renumbering them by place would swap Gate and Pitch.
constexpr Item pitch_track_items[] = {
    value(0, 88, 12, 42, 29),
    in(0, 4, 15),
    out(1, 240, 13),
    label(9, 17, 16, "Input"),
    label(9, 230, 3, "Pitch"),
    out(0, 173, 13),
    label(9, 165, 3, "Period"),
    out(2, 199, 13),
    lamp(0, 212, 15),
    label(9, 88, 2, "Threshold"),
    label(9, 200, 3, "Gate"),
    knob(0, medium, 133, 5),
};

// NoteDet: Note Detector
constexpr Display note_det_displays[] = {
    show(33), // 0
};
constexpr Item note_det_items[] = {
    knob(0, medium, 120, 5), value(0, 85, 12, 32, 33),   lamp(0, 186, 15), label(9, 201, 3, "Vel"),
    out(1, 202, 13),         label(9, 167, 3, "Gate"),   out(0, 172, 13),  label(9, 90, 2, "Note"),
    out(2, 232, 13),         label(9, 225, 3, "RelVel"),
};

// ZeroCnt: Zero Crossing Counter
constexpr Item zero_cnt_items[] = {
    in(0, 210, 13),
    out(0, 240, 13),
    label(9, 212, 3, "In"),
    label(9, 230, 3, "Pitch"),
};

// KeyQuant: Key Quantizer
constexpr Face key_quant_faces_0[] = {text("Closest"), text("Evenly")};
// A slot is known only by its position, so the none entries must stay: they hold places for the
// cycle in slot 1 and the twelve note toggles in slots 2 to 13.
constexpr Display key_quant_displays[] = {
    show(47), // 0
    none,     // 1
    none,     // 2
    none,     // 3
    none,     // 4
    none,     // 5
    none,     // 6
    none,     // 7
    none,     // 8
    none,     // 9
    none,     // 10
    none,     // 11
    none,     // 12
    none,     // 13
};
// Note slots climb in semitones from E, not C: E is 2, F is 3, F# is 4, up to B at 9, then C at 10
// and D# at 13. For C, semitone 0, (0 - 4) mod 12 is 8, plus 2 gives slot 10. The upper row skips
// x 162 because no key lies between E and F.
constexpr Item key_quant_items[] = {
    toggle(10, 137, 14, 10, "C"),
    toggle(12, 147, 14, 10, "D"),
    toggle(2, 157, 14, 10, "E"),
    toggle(3, 167, 14, 10, "F"),
    toggle(5, 177, 14, 10, "G"),
    toggle(7, 187, 14, 10, "A"),
    toggle(9, 197, 14, 10, "B"),
    toggle(11, 142, 2, 10, "C#"),
    toggle(13, 152, 2, 10, "D#"),
    toggle(4, 172, 2, 10, "F#"),
    toggle(6, 182, 2, 10, "G#"),
    toggle(8, 192, 2, 10, "Bb"),
    in(0, 210, 11),
    out(0, 240, 11),
    label(9, 4, 16, "Capture"),
    knob(0, medium, 114, 5),
    value(0, 79, 12, 32, 47),
    label(9, 82, 2, "Range"),
    cycle(1, 40, 14, 36, key_quant_faces_0),
};

// ZERO_CNT passes {} for its displays because it has no slots, and C++ does not allow an empty
// array to stand in for them.
constexpr Panel table[] = {
    {"NOTE_QUANT", 75, 2, note_quant_displays, note_quant_items},
    {"PART_QUANT", 22, 2, part_quant_displays, part_quant_items},
    {"NOTE_SCALER", 72, 2, note_scaler_displays, note_scaler_items},
    {"PITCH_TRACK", 198, 2, pitch_track_displays, pitch_track_items},
    {"NOTE_DET", 156, 2, note_det_displays, note_det_items},
    {"ZERO_CNT", 160, 2, {}, zero_cnt_items},
    {"KEY_QUANT", 152, 2, key_quant_displays, key_quant_items},
};

} // namespace

// The span does not own the rows; it stays valid for the whole run because table has static
// storage.
std::span<const Panel> note() {
    return table;
}

} // namespace kelplugin::editor::panels::records
