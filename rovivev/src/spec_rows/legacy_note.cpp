// Legacy note modules: key detection, pitch tracking and pitch processors.

#include "spec_rows/legacy_knobs.hpp"
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

using legacy_knobs::knob;
using legacy_knobs::selector;

// Input of the four pitch processors: KeyQuant, NoteQuant, NoteScaler and PartQuant.
constexpr PortSpec control_in[] = {{.name = "In", .signal = control}};
// Serves those four and ZeroCnt as well, which takes audio in but gives a control value out.
constexpr PortSpec control_out[] = {{.name = "Out", .signal = control}};
// ZeroCnt and PitchTrack listen to audio directly, so they can't use control_in.
constexpr PortSpec audio_in[] = {{.name = "In", .signal = audio}};

// Gate is logic while the two velocities are control values, so the signal kinds are mixed within
// one list.
constexpr PortSpec note_det_out[] = {
    {.name = "Gate", .signal = logic},
    {.name = "Vel", .signal = control},
    {.name = "RelVel", .signal = control},
};
constexpr ParamSpec note_det_params[] = {knob("Note", 64)};

// Gate comes last here but first in note_det_out, so an output index can't be carried over from
// one detector to the other.
constexpr PortSpec pitch_track_out[] = {
    {.name = "Period", .signal = logic},
    {.name = "Pitch", .signal = control},
    {.name = "Gate", .signal = logic},
};
constexpr ParamSpec pitch_track_params[] = {knob("Thresh", 20)};

// The key buttons run up from E.
constexpr ParamSpec key_quant_params[] = {
    knob("Range", 127),   selector("Capture", 1, 0), selector("E", 1, 0),  selector("F", 1, 0),
    selector("F#", 1, 0), selector("G", 1, 0),       selector("G#", 1, 0), selector("A", 1, 0),
    selector("Bb", 1, 0), selector("B", 1, 0),       selector("C", 1, 0),  selector("C#", 1, 0),
    selector("D", 1, 0),  selector("D#", 1, 0),
};

// Range starts at 127 in the three quantizers but at 0 in NoteScaler, which is why NoteScaler has
// its own one-knob list instead of sharing part_quant_params.
constexpr ParamSpec note_quant_params[] = {knob("Range", 127), knob("Notes", 0)};
constexpr ParamSpec part_quant_params[] = {knob("Range", 127)};
constexpr ParamSpec note_scaler_params[] = {knob("Range", 0)};

// NoteDet has no .inputs because it detects a key and not a patched signal; its one knob picks the
// note. ZeroCnt has no .params. KeyQuant has the longest list: Range at 0, Capture at 1, then
// twelve key buttons from E at 2 up to D# at 13, so C is entry 10 and not the first key.
constexpr Spec specs[] = {
    {.kind = "KeyQuant",
     .category = "note",
     .inputs = control_in,
     .outputs = control_out,
     .params = key_quant_params,
     .legacy = true,
     .legacy_type = 152},
    {.kind = "NoteQuant",
     .category = "note",
     .inputs = control_in,
     .outputs = control_out,
     .params = note_quant_params,
     .legacy = true,
     .legacy_type = 75},
    {.kind = "ZeroCnt",
     .category = "note",
     .inputs = audio_in,
     .outputs = control_out,
     .legacy = true,
     .legacy_type = 160},
    {.kind = "NoteScaler",
     .category = "note",
     .inputs = control_in,
     .outputs = control_out,
     .params = note_scaler_params,
     .legacy = true,
     .legacy_type = 72},
    {.kind = "PartQuant",
     .category = "note",
     .inputs = control_in,
     .outputs = control_out,
     .params = part_quant_params,
     .legacy = true,
     .legacy_type = 22},
    {.kind = "NoteDet",
     .category = "note",
     .outputs = note_det_out,
     .params = note_det_params,
     .legacy = true,
     .legacy_type = 156},
    {.kind = "PitchTrack",
     .category = "note",
     .inputs = audio_in,
     .outputs = pitch_track_out,
     .params = pitch_track_params,
     .legacy = true,
     .legacy_type = 198},
};

} // namespace

// The rows have static storage, so the span can be kept for as long as the program runs.
std::span<const Spec> rows_legacy_note() {
    return specs;
}

} // namespace rovivev::spec::rows
