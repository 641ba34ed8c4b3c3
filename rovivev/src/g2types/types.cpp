/*
 * Holds the built-in type table and looks up rows in it by type number. Lookups go through
 * types(), which picks the built-in rows unless a ScopedTable has put other rows in their place.
 * That replacement is a single span shared by the whole process, so it affects every caller of
 * types() and g2_type, not just the code that made the ScopedTable. The search relies on ascending
 * ids; for the built-in rows this is checked while compiling, whereas replacement rows are taken
 * as given and must be sorted by whoever supplies them.
 */
#include "rovivev/g2types.hpp"

#include <algorithm>
#include <array>

namespace rovivev::g2types {

namespace {

// name, title, id, inputs, outputs, params, modes, height, has_on, on_param
constexpr std::array<G2Type, 166> rows = {{
    {"Keyboard", "Keyboard", 1, 0, 6, 0, 0, 2, false, 0},
    {"Out4", "4-Out", 3, 4, 0, 3, 0, 2, true, 1},
    {"Out2", "2-Out", 4, 2, 0, 3, 0, 2, true, 1},
    {"Invert", "Invert", 5, 2, 2, 0, 0, 2, false, 0},
    {"OscB", "OscB", 7, 5, 1, 11, 0, 5, true, 9},
    {"OscShpB", "OscShpB", 8, 5, 1, 10, 1, 4, true, 8},
    {"OscC", "OscC", 9, 4, 1, 8, 1, 3, true, 5},
    {"Reverb", "Reverb", 12, 2, 2, 4, 1, 3, true, 3},
    {"OscString", "OscString", 13, 3, 1, 8, 0, 3, true, 7},
    {"sw81", "Sw8-1", 15, 8, 2, 1, 0, 4, false, 0},
    {"ValSw1", "ValSw1-2", 17, 2, 2, 1, 0, 2, false, 0},
    {"XFade", "X-Fade", 18, 3, 1, 3, 0, 2, false, 0},
    {"Mix41B", "Mix4-1B", 19, 5, 1, 5, 0, 2, false, 0},
    {"EnvADSR", "EnvADSR", 20, 3, 2, 8, 0, 4, false, 0},
    {"Mux18", "Mux1-8", 21, 2, 8, 0, 0, 2, false, 0},
    {"PartQuant", "PartQuant", 22, 1, 1, 1, 0, 2, false, 0},
    {"ModADSR", "ModADSR", 23, 7, 2, 10, 0, 5, false, 0},
    {"LfoC", "LfoC", 24, 1, 1, 5, 1, 2, true, 4},
    {"LfoShpA", "LfoShpA", 25, 6, 2, 12, 0, 5, true, 4},
    {"LfoA", "LfoA", 26, 2, 1, 8, 0, 3, true, 5},
    {"OscMaster", "OscMaster", 27, 2, 1, 5, 0, 3, false, 0},
    {"saturate", "Saturate", 28, 2, 1, 4, 0, 2, true, 2},
    {"MetNoise", "MetNoise", 29, 2, 1, 5, 0, 2, true, 2},
    {"Device", "Device", 30, 0, 7, 0, 0, 3, false, 0},
    {"Noise", "Noise", 31, 0, 1, 2, 0, 2, true, 1},
    {"Eq2Band", "Eq2Band", 32, 1, 1, 6, 0, 3, true, 3},
    {"Eq3Band", "Eq3band", 33, 1, 1, 8, 0, 4, true, 5},
    {"shpExp", "ShpExp", 34, 2, 1, 4, 0, 2, true, 2},
    {"swOnOffM", "SwOnOffM", 36, 1, 2, 1, 0, 2, false, 0},
    {"Pulse", "Pulse", 38, 2, 1, 3, 1, 2, false, 0},
    {"Mix81B", "Mix8-1B", 40, 9, 1, 10, 0, 4, false, 0},
    {"EnvH", "EnvH", 41, 3, 2, 2, 0, 2, false, 0},
    {"Delay", "Delay", 42, 2, 1, 3, 1, 2, false, 0},
    {"Constant", "Constant", 43, 0, 1, 2, 0, 2, false, 0},
    {"LevMult", "LevMult", 44, 2, 1, 0, 0, 2, false, 0},
    {"FltVoice", "FltVoice", 45, 3, 1, 10, 0, 4, true, 9},
    {"EnvAHD", "EnvAHD", 46, 3, 2, 7, 0, 4, false, 0},
    {"Pan", "Pan", 47, 2, 2, 3, 0, 2, false, 0},
    {"MixStereo", "MixStereo", 48, 6, 2, 13, 0, 5, false, 0},
    {"FltMulti", "FltMulti", 49, 3, 3, 7, 0, 4, true, 6},
    {"ConstSwT", "ConstSwT", 50, 0, 1, 3, 0, 2, false, 0},
    {"FltNord", "FltNrd", 51, 5, 1, 10, 0, 5, true, 6},
    {"EnvMulti", "EnvMulti", 52, 3, 2, 13, 0, 6, false, 0},
    {"sH", "S&H", 53, 2, 1, 0, 0, 2, false, 0},
    {"FltStatic", "FltStatic", 54, 1, 1, 5, 0, 3, true, 3},
    {"EnvD", "EnvD", 55, 3, 2, 2, 0, 2, false, 0},
    {"Automate", "Automate", 57, 1, 1, 4, 0, 2, false, 0},
    {"DrumSynth", "DrumSynth", 58, 3, 1, 16, 0, 8, false, 0},
    {"CompLev", "CompLev", 59, 1, 1, 1, 0, 2, false, 0},
    {"Mux81X", "Mux8-1X", 60, 9, 1, 1, 0, 3, false, 0},
    {"Clip", "Clip", 61, 2, 1, 4, 0, 2, true, 3},
    {"Overdrive", "Overdrive", 62, 2, 1, 5, 0, 2, true, 2},
    {"scratch", "Scratch", 63, 2, 1, 4, 0, 3, true, 3},
    {"Gate", "Gate", 64, 4, 2, 0, 2, 2, false, 0},
    {"Mix21B", "Mix2-1B", 66, 3, 1, 5, 0, 2, false, 0},
    {"ClkGen", "ClkGen", 68, 1, 4, 5, 0, 4, false, 0},
    {"ClkDiv", "ClkDiv", 69, 2, 1, 1, 1, 2, false, 0},
    {"EnvFollow", "EnvFollow", 71, 1, 1, 2, 0, 2, false, 0},
    {"NoteScaler", "NoteScaler", 72, 1, 1, 1, 0, 2, false, 0},
    {"WaveWrap", "WaveWrap", 74, 2, 1, 3, 0, 2, true, 2},
    {"NoteQuant", "NoteQuant", 75, 1, 1, 2, 0, 2, false, 0},
    {"swOnOffT", "SwOnOffT", 76, 1, 2, 1, 0, 2, false, 0},
    {"sw18", "Sw1-8", 78, 1, 9, 1, 0, 4, false, 0},
    {"sw41", "Sw4-1", 79, 4, 2, 1, 0, 3, false, 0},
    {"LevAmp", "LevAmp", 81, 1, 1, 2, 0, 2, false, 0},
    {"Rect", "Rect", 82, 1, 1, 2, 0, 2, true, 1},
    {"shpStatic", "ShpStatic", 83, 1, 1, 2, 0, 2, true, 1},
    {"EnvADR", "EnvADR", 84, 3, 3, 8, 0, 3, false, 0},
    {"WindSw", "WindSw", 85, 2, 2, 2, 0, 2, false, 0},
    {"E8Counter", "8Counter", 86, 2, 8, 0, 0, 2, false, 0},
    {"FltLP", "FltLP", 87, 2, 1, 4, 1, 2, true, 3},
    {"sw14", "Sw1-4", 88, 1, 5, 1, 0, 3, false, 0},
    {"Flanger", "Flanger", 89, 1, 1, 4, 0, 3, true, 3},
    {"sw12", "Sw1-2", 90, 1, 3, 1, 0, 2, false, 0},
    {"FlipFlop", "FlipFlop", 91, 3, 2, 0, 1, 2, false, 0},
    {"FltClassic", "FltClassic", 92, 3, 1, 6, 0, 4, true, 5},
    {"stChorus", "StChorus", 94, 1, 2, 3, 0, 3, true, 2},
    {"OscD", "OscD", 96, 1, 1, 5, 1, 2, true, 4},
    {"OscA", "OscA", 97, 2, 1, 7, 0, 3, true, 5},
    {"FreqShift", "FreqShift", 98, 2, 2, 4, 0, 3, true, 3},
    {"sw21", "Sw2-1", 100, 2, 2, 1, 0, 2, false, 0},
    {"FltPhase", "FltPhase", 102, 5, 1, 11, 0, 5, true, 6},
    {"EqPeak", "EqPeak", 103, 1, 1, 5, 0, 4, true, 3},
    {"ValSw2", "ValSw2-1", 105, 3, 1, 1, 0, 2, false, 0},
    {"OscNoise", "OscNoise", 106, 3, 1, 8, 0, 3, true, 7},
    {"Vocoder", "Vocoder", 108, 2, 1, 18, 0, 8, false, 0},
    {"LevAdd", "LevAdd", 112, 1, 1, 2, 0, 2, false, 0},
    {"Fade1", "Fade1-2", 113, 2, 2, 2, 0, 2, false, 0},
    {"Fade2", "Fade2-1", 114, 3, 1, 2, 0, 2, false, 0},
    {"LevScaler", "LevScaler", 115, 2, 2, 4, 0, 3, false, 0},
    {"Mix81A", "Mix8-1A", 116, 8, 1, 1, 0, 2, false, 0},
    {"LevMod", "LevMod", 117, 3, 1, 2, 0, 3, false, 0},
    {"Digitizer", "Digitizer", 118, 2, 1, 4, 0, 3, true, 3},
    {"EnvADDSR", "EnvADDSR", 119, 3, 2, 11, 0, 5, false, 0},
    {"seqNote", "SeqNote", 121, 8, 3, 37, 0, 9, false, 0},
    {"Mix41C", "Mix4-1C", 123, 5, 1, 10, 0, 4, false, 0},
    {"Mux81", "Mux8-1", 124, 9, 1, 0, 0, 2, false, 0},
    {"WahWah", "WahWah", 125, 2, 1, 3, 0, 2, true, 2},
    {"Name", "Name", 126, 0, 0, 0, 0, 1, false, 0},
    {"FxIn", "Fx-In", 127, 0, 2, 3, 0, 2, true, 1},
    {"MinMax", "MinMax", 128, 2, 2, 0, 0, 2, false, 0},
    {"BinCounter", "BinCounter", 130, 2, 8, 0, 0, 2, false, 0},
    {"ADConv", "ADConv", 131, 1, 8, 0, 0, 2, false, 0},
    {"DAConv", "DAConv", 132, 8, 1, 0, 0, 2, false, 0},
    {"FltHP", "FltHP", 134, 2, 1, 4, 1, 2, true, 3},
    {"TH", "T&H", 139, 2, 1, 0, 0, 2, false, 0},
    {"Mix41S", "Mix4-1S", 140, 10, 2, 9, 0, 4, false, 0},
    {"CtrlSend", "CtrlSend", 141, 2, 1, 3, 0, 2, false, 0},
    {"PCSend", "PCSend", 142, 2, 1, 2, 0, 2, false, 0},
    {"NoteSend", "NoteSend", 143, 3, 0, 3, 0, 2, false, 0},
    {"seqEvent", "SeqEvent", 144, 6, 3, 36, 0, 5, false, 0},
    {"seqVal", "SeqVal", 145, 6, 3, 38, 0, 8, false, 0},
    {"seqLev", "SeqLev", 146, 6, 3, 38, 0, 8, false, 0},
    {"CtrlRcv", "CtrlRcv", 147, 0, 2, 2, 0, 2, false, 0},
    {"NoteRcv", "NoteRcv", 148, 0, 3, 2, 0, 2, false, 0},
    {"NoteZone", "NoteZone", 149, 0, 0, 6, 0, 3, false, 0},
    {"Compress", "Compress", 150, 3, 2, 7, 0, 5, true, 6},
    {"KeyQuant", "KeyQuant", 152, 1, 1, 14, 0, 2, false, 0},
    {"seqCtr", "SeqCtr", 154, 3, 2, 37, 0, 8, false, 0},
    {"NoteDet", "NoteDet", 156, 0, 3, 1, 0, 2, false, 0},
    {"LevConv", "LevConv", 157, 1, 1, 2, 0, 2, false, 0},
    {"Glide", "Glide", 158, 2, 1, 3, 0, 2, false, 0},
    {"CompSig", "CompSig", 159, 2, 1, 0, 0, 2, false, 0},
    {"ZeroCnt", "ZeroCnt", 160, 1, 1, 0, 0, 2, false, 0},
    {"MixFader", "MixFader", 161, 9, 1, 18, 0, 9, false, 0},
    {"FltComb", "FltComb", 162, 4, 1, 8, 0, 4, true, 7},
    {"OscShpA", "OscShpA", 163, 5, 1, 11, 0, 5, true, 10},
    {"OscDual", "OscDual", 164, 5, 1, 14, 0, 5, true, 10},
    {"DXRouter", "DXRouter", 165, 6, 7, 2, 0, 6, false, 0},
    {"PShift", "PShift", 167, 2, 1, 5, 0, 3, true, 4},
    {"ModAHD", "ModAHD", 169, 6, 2, 8, 0, 5, false, 0},
    {"In2", "2-In", 170, 0, 2, 3, 0, 2, true, 1},
    {"In4", "4-In", 171, 0, 4, 3, 0, 2, true, 1},
    {"DlySingleA", "DlySingleA", 172, 1, 1, 1, 1, 2, false, 0},
    {"DlySingleB", "DlySingleB", 173, 2, 1, 2, 1, 2, false, 0},
    {"DelayDual", "DelayDual", 174, 3, 2, 4, 1, 3, false, 0},
    {"DelayQuad", "DelayQuad", 175, 5, 5, 9, 1, 5, false, 0},
    {"DelayA", "DelayA", 176, 1, 1, 6, 1, 3, true, 4},
    {"DelayB", "DelayB", 177, 3, 1, 9, 1, 4, true, 7},
    {"DlyClock", "DlyClock", 178, 2, 1, 1, 0, 2, false, 0},
    {"DlyShiftReg", "DlyShiftReg", 179, 2, 8, 0, 0, 2, false, 0},
    {"Operator", "Operator", 180, 7, 1, 25, 0, 12, true, 23},
    {"DlyEight", "DlyEight", 181, 1, 8, 1, 1, 3, false, 0},
    {"DlyStereo", "DlyStereo", 182, 1, 2, 11, 1, 5, true, 9},
    {"OscPM", "OscPM", 183, 4, 1, 7, 1, 3, true, 5},
    {"Mix11A", "Mix1-1A", 184, 2, 1, 3, 0, 2, false, 0},
    {"Mix11S", "Mix1-1S", 185, 4, 2, 3, 0, 2, false, 0},
    {"sw12M", "Sw1-2M", 186, 1, 3, 1, 0, 2, false, 0},
    {"sw21M", "Sw2-1M", 187, 2, 2, 1, 0, 2, false, 0},
    {"ConstSwM", "ConstSwM", 188, 0, 1, 3, 0, 2, false, 0},
    {"NoiseGate", "NoiseGate", 189, 1, 2, 4, 0, 3, true, 3},
    {"LfoB", "LfoB", 190, 4, 2, 10, 0, 4, true, 7},
    {"Phaser", "Phaser", 192, 1, 1, 4, 0, 2, true, 3},
    {"Mix41A", "Mix4-1A", 193, 4, 1, 0, 0, 2, false, 0},
    {"Mix21A", "Mix2-1A", 194, 3, 1, 5, 0, 2, false, 0},
    {"ModAmt", "ModAmt", 195, 2, 1, 4, 0, 2, false, 0},
    {"OscPerc", "OscPerc", 196, 3, 1, 9, 0, 3, true, 8},
    {"status", "Status", 197, 0, 3, 0, 0, 2, false, 0},
    {"PitchTrack", "PitchTrack", 198, 1, 3, 1, 0, 2, false, 0},
    {"MonoKey", "MonoKey", 199, 0, 3, 1, 0, 2, false, 0},
    {"RandomA", "RandomA", 200, 1, 1, 7, 0, 2, true, 4},
    {"RandomB", "RandomB", 202, 2, 1, 9, 0, 3, true, 5},
    {"RndClkA", "RndClkA", 204, 3, 1, 5, 0, 2, true, 4},
    {"RndTrig", "RndTrig", 205, 4, 1, 4, 0, 2, false, 0},
    {"RndClkB", "RndClkB", 206, 4, 1, 5, 1, 3, false, 0},
    {"RndPattern", "RndPattern", 208, 5, 1, 7, 1, 3, true, 6},
}};

// Compares each row's id with the one before it. The strict comparison rejects a repeated id as
// well as a wrong order, while gaps are fine: 1, 3, 4, 5, 7 passes, but a second 4 after the first
// would fail on 4 < 4. Checking neighbours is enough, since the order then holds across the whole
// table.
constexpr bool sorted_and_unique() {
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (!(rows[i - 1].id < rows[i].id))
            return false;
    return true;
}
// Stops the build when a row is inserted out of place, which would otherwise make the binary
// search miss ids that are present. New rows therefore go in by id, not at the end, and the
// array's declared length has to cover them.
static_assert(sorted_and_unique());

// Returns a reference so that ScopedTable can assign through it. The span starts out with null
// data, which stands for no replacement. As a function-local static it is set up on first use, so
// it is ready even for code that runs during the start-up of other files.
std::span<const G2Type>& override_rows() {
    // Within this function the name hides the built-in table of the same name.
    static std::span<const G2Type> rows;
    return rows;
}

} // namespace

// The result is a view and copies no rows. A span fetched before a ScopedTable begins or ends
// keeps pointing at the rows it was taken from, so fetch it again after such a change. Replacement
// rows have to outlive their use through this view.
std::span<const G2Type> types() {
    std::span<const G2Type> o = override_rows();
    // The test is on the pointer and not on the size: an empty span with non-null data still
    // counts as a replacement, and each lookup then finds nothing. A span with null data brings
    // the built-in rows back into use.
    return o.data() != nullptr ? o : std::span<const G2Type>(rows);
}

std::optional<Found> g2_type(std::uint8_t id) {
    std::span<const G2Type> t = types();
    // Lands on the first row whose id is not below the wanted one, which is a match only if the
    // ids are equal. In the built-in table, 7 lands on OscB and is found, while 6 lands on the
    // same row and is refused below.
    auto it = std::lower_bound(t.begin(), t.end(), id,
                               [](const G2Type& r, std::uint8_t v) { return r.id < v; });
    // The end test has to come first, because there is no row to read there: with the built-in
    // rows, ids from 209 to 255 run past the last one, 208. An id of 0 stops at the first row and
    // fails the second test.
    if (it == t.end() || it->id != id)
        return std::nullopt;
    // The second value is the row's position in the table in use, not its type number: id 7 sits
    // at position 4 of the built-in rows. A position found under one table should not be used with
    // another.
    return Found{*it, static_cast<std::size_t>(it - t.begin())};
}

// previous_ is filled before the body runs, so it holds the span that was in force until now. What
// is stored is the view alone; the rows stay with the caller and must live as long as this object.
ScopedTable::ScopedTable(std::span<const G2Type> rows) : previous_(override_rows()) {
    override_rows() = rows;
}

// Scopes have to end in the reverse order of their start. With A opened and then B, ending B
// restores A's rows and ending A restores the built-in ones. Ending A first would drop B's rows
// early, and B would later bring A's back.
ScopedTable::~ScopedTable() {
    override_rows() = previous_;
}

} // namespace rovivev::g2types
