/*
 * Constant rows describe the legacy audio modules: oscillators, filters, delays, shapers and other
 * effects. Five small builders turn a name, a top value and a default into a ParamSpec with a
 * given mapping; per-module arrays collect these, and specs ties the arrays to a kind, a category
 * and a legacy type number. An input names its knob by position in the params array of the same
 * module, and the number after each param gives that position. Mode selectors live in separate
 * arrays and take no param position, so they never shift a knob index.
 */
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

// Knob shapes of this family; every range starts at 0.
constexpr ParamSpec legacy(std::string_view name, float max, float def) {
    // min and scaling are not set and keep their member defaults. The field is called default_
    // because default is a C++ keyword.
    return {.name = name, .max = max, .default_ = def, .mapping = Mapping::legacy()};
}
// Differs from legacy in the mapping alone, so the choice between them is easy to miss: in OscB,
// PitchMod is legacy and ShapeMod is fraction, though both run from 0 to 127 and start at 0.
constexpr ParamSpec fraction(std::string_view name, float max, float def) {
    return {.name = name, .max = max, .default_ = def, .mapping = Mapping::fraction()};
}
// For switches and lists. max is the highest value and not a count, so plain("On", 1, 1) has two
// positions and plain("Wave", 5, 2) has six, starting on the third.
constexpr ParamSpec plain(std::string_view name, float max, float def) {
    return {.name = name,
            .max = max,
            .default_ = def,
            .mapping = Mapping::plain(),
            .scaling = Scaling::stepped};
}
// Stepped like plain, but the mapping also gets the two ends a and b. KBT passes 4, 0, 0, 1:
// positions 0 to 4, default 0, ends 0 and 1. The four floats stand in a row, so swapped arguments
// still compile.
constexpr ParamSpec stepped_range(std::string_view name, float max, float def, float a, float b) {
    return {.name = name,
            .max = max,
            .default_ = def,
            .mapping = Mapping::range(a, b),
            .scaling = Scaling::stepped};
}
// max and def are knob positions, not hertz, in spite of the unit: a default of 75 does not mean
// 75 Hz. The pair a and b goes to the pitch mapping, which turns the position into a frequency.
constexpr ParamSpec hz(std::string_view name, float max, float def, float a, float b) {
    return {
        .name = name, .unit = "Hz", .max = max, .default_ = def, .mapping = Mapping::pitch(a, b)};
}

// mod names knob 1, the FreqMod amount, rather than knob 0, the base frequency.
constexpr PortSpec fltlp_in[] = {
    {.name = "in", .signal = audio},
    {.name = "mod", .signal = control, .knob = 1},
};
constexpr PortSpec fltlp_out[] = {
    {.name = "out", .signal = audio},
};
// Slope is not among these because it is a mode, held in fltlp_modes. A reader who counts it in
// would place On at 4 instead of 3.
constexpr ParamSpec fltlp_params[] = {
    hz("Freq", 127, 75, 60, 440),     // 0
    fraction("FreqMod", 127, 0),      // 1
    stepped_range("KBT", 4, 0, 0, 1), // 2
    plain("On", 1, 1),                // 3
};
constexpr ModeSpec fltlp_modes[] = {{"Slope", 6, 1}};

constexpr PortSpec flthp_in[] = {
    {.name = "in", .signal = audio},
    {.name = "mod", .signal = control, .knob = 1},
};
constexpr PortSpec flthp_out[] = {
    {.name = "out", .signal = audio},
};
// Positions match fltlp_params one for one; the default Freq is the difference, 60 here against 75
// there.
constexpr ParamSpec flthp_params[] = {
    hz("Freq", 127, 60, 60, 440),     // 0
    fraction("FreqMod", 127, 0),      // 1
    stepped_range("KBT", 4, 0, 0, 1), // 2
    plain("On", 1, 1),                // 3
};
constexpr ModeSpec flthp_modes[] = {{"Slope", 6, 1}};

// Pitch is tied to the Coarse knob itself and carries an adds value, while PitchMod is tied to its
// own amount knob, 3. The two must not be swapped, since they reach pitch by different knobs.
constexpr PortSpec osca_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchMod", .signal = audio, .knob = 3},
};
constexpr PortSpec osca_out[] = {
    {.name = "Out", .signal = audio},
};
// Wave is an ordinary param at position 4 here, with values 0 to 5. In OscC and OscD it is a mode,
// so their params have no such entry.
constexpr ParamSpec osca_params[] = {
    legacy("Coarse", 127, 64),  // 0
    legacy("Fine", 127, 64),    // 1
    plain("KBT", 1, 1),         // 2
    legacy("PitchMod", 127, 0), // 3
    plain("Wave", 5, 2),        // 4
    plain("On", 1, 1),          // 5
    plain("TuneMode", 3, 0),    // 6
};

// Shape names knob 7, the ShapeMod amount, and not knob 6, the base value that has nearly the same
// name. Sync names no knob.
constexpr PortSpec oscb_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchMod", .signal = audio, .knob = 3},
    {.name = "Sync", .signal = audio},
    {.name = "FM", .signal = audio, .knob = 5},
    {.name = "Shape", .signal = audio, .knob = 7},
};
constexpr PortSpec oscb_out[] = {
    {.name = "Out", .signal = audio},
};
// Wave has five positions here against six in OscA, and it sits at 8. Position 4 holds TuneMode
// where OscA has Wave, so an index cannot be carried from one oscillator to the other.
constexpr ParamSpec oscb_params[] = {
    legacy("Coarse", 127, 64),    // 0
    legacy("Fine", 127, 64),      // 1
    plain("KBT", 1, 1),           // 2
    legacy("PitchMod", 127, 0),   // 3
    plain("TuneMode", 3, 0),      // 4
    legacy("FMAmount", 127, 0),   // 5
    fraction("Shape", 127, 0),    // 6
    fraction("ShapeMod", 127, 0), // 7
    plain("Wave", 4, 2),          // 8
    plain("On", 1, 1),            // 9
    plain("FMTrack", 1, 0),       // 10
};

// The order differs from OscA: PitchMod comes first and Pitch last. PitchMod names knob 7, the
// final param, and FM names knob 4.
constexpr PortSpec oscc_in[] = {
    {.name = "PitchMod", .signal = audio, .knob = 7},
    {.name = "Sync", .signal = audio},
    {.name = "FM", .signal = audio, .knob = 4},
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
};
constexpr PortSpec oscc_out[] = {
    {.name = "Out", .signal = audio},
};
constexpr ParamSpec oscc_params[] = {
    legacy("Coarse", 127, 64),  // 0
    legacy("Fine", 127, 64),    // 1
    plain("KBT", 1, 1),         // 2
    plain("TuneMode", 3, 0),    // 3
    legacy("FMAmount", 127, 0), // 4
    plain("On", 1, 1),          // 5
    plain("FMTrack", 1, 0),     // 6
    legacy("PitchMod", 127, 0), // 7
};
// Wave stands outside oscc_params, so the eight params there keep positions 0 to 7 whatever waves
// are offered.
constexpr ModeSpec oscc_modes[] = {{"Wave", 6, 2}};

// Pitch is the sole input, so oscd_params has no modulation amount and On follows directly after
// the tuning knobs.
constexpr PortSpec oscd_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
};
constexpr PortSpec oscd_out[] = {
    {.name = "Out", .signal = audio},
};
constexpr ParamSpec oscd_params[] = {
    legacy("Coarse", 127, 64), // 0
    legacy("Fine", 127, 64),   // 1
    plain("KBT", 1, 1),        // 2
    plain("TuneMode", 3, 0),   // 3
    plain("On", 1, 1),         // 4
};
constexpr ModeSpec oscd_modes[] = {{"Wave", 6, 2}};

constexpr PortSpec stchorus_in[] = {
    {.name = "in", .signal = audio},
};
// One input becomes two outputs, so the input and output arrays of this module differ in length
// and cannot be walked in step.
constexpr PortSpec stchorus_out[] = {
    {.name = "outL", .signal = audio},
    {.name = "outR", .signal = audio},
};
// Amount starts at its top value of 127, so the module begins at full effect instead of off.
constexpr ParamSpec stchorus_params[] = {
    legacy("Detune", 127, 20),    // 0
    fraction("Amount", 127, 127), // 1
    plain("On", 1, 1),            // 2
};

// PitchVar, FMLin and Res name amount knobs 1, 7 and 9. Res must be 9, ResMod, since 4 is the base
// Res knob. Pitch is the exception and names the frequency knob at 0.
constexpr PortSpec fltnord_in[] = {
    {.name = "in", .signal = audio},
    {.name = "PitchVar", .signal = control, .knob = 1},
    {.name = "Pitch", .signal = control, .knob = 0, .adds = 256.0f},
    {.name = "FMLin", .signal = control, .knob = 7},
    {.name = "Res", .signal = control, .knob = 9},
};
constexpr PortSpec fltnord_out[] = {
    {.name = "out", .signal = audio},
};
// Slope is a param at 5 here, although FltLP and FltHP have it as a mode. ResMod comes after Type
// at the end, far from the Res value it belongs to.
constexpr ParamSpec fltnord_params[] = {
    hz("Freq", 127, 75, 60, 440),     // 0
    fraction("PitchMod", 127, 0),     // 1
    stepped_range("KBT", 4, 0, 0, 1), // 2
    plain("GC", 1, 1),                // 3
    fraction("Res", 127, 0),          // 4
    plain("Slope", 1, 1),             // 5
    plain("On", 1, 1),                // 6
    fraction("FMLin", 127, 0),        // 7
    plain("Type", 3, 0),              // 8
    fraction("ResMod", 127, 0),       // 9
};

// The two modulation inputs name knobs 5 and 6, not the base values FB at 1 and DryWet at 3. Both
// amounts start at 0.
constexpr PortSpec delayb_in[] = {
    {.name = "in", .signal = audio},
    {.name = "FBMod", .signal = control, .knob = 5},
    {.name = "DryWetMod", .signal = control, .knob = 6},
};
constexpr PortSpec delayb_out[] = {
    {.name = "out", .signal = audio},
};
// Range is a mode and TimeMode is a param at 4, so the two time settings are found in different
// arrays. HP sits last, after On, which means On is not the final entry here.
constexpr ParamSpec delayb_params[] = {
    legacy("Time", 127, 64),       // 0
    fraction("FB", 127, 64),       // 1
    legacy("LP", 127, 127),        // 2
    fraction("DryWet", 127, 64),   // 3
    plain("TimeMode", 1, 0),       // 4
    fraction("FBMod", 127, 0),     // 5
    fraction("DryWetMod", 127, 0), // 6
    plain("On", 1, 1),             // 7
    legacy("HP", 127, 0),          // 8
};
constexpr ModeSpec delayb_modes[] = {{"Range", 4, 0}};

constexpr PortSpec overdrive_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Mod", .signal = control, .knob = 0},
};
constexpr PortSpec overdrive_out[] = {
    {.name = "out", .signal = audio},
};
// The amount comes before the base value: DriveMod is 0 and Drive is 1, which is why the Mod input
// names 0. The saturate module has them the other way round.
constexpr ParamSpec overdrive_params[] = {
    fraction("DriveMod", 127, 0), // 0
    fraction("Drive", 127, 0),    // 1
    plain("On", 1, 1),            // 2
    plain("Type", 3, 0),          // 3
    plain("Shape", 1, 1),         // 4
};

// There is no inputs array for Noise. Its row leaves that member at its default, so code that
// walks the inputs has to accept an empty list.
constexpr PortSpec noise_out[] = {
    {.name = "out", .signal = audio},
};
constexpr ParamSpec noise_params[] = {
    legacy("Color", 127, 0), // 0
    plain("On", 1, 1),       // 1
};

// Laid out like oscc_in, with PM in the place of FM. PitchMod names knob 6 rather than 7, because
// this module has no FMTrack param ahead of it.
constexpr PortSpec oscpm_in[] = {
    {.name = "PitchMod", .signal = audio, .knob = 6},
    {.name = "Sync", .signal = audio},
    {.name = "PM", .signal = audio, .knob = 4},
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
};
constexpr PortSpec oscpm_out[] = {
    {.name = "Out", .signal = audio},
};
constexpr ParamSpec oscpm_params[] = {
    legacy("Coarse", 127, 64),  // 0
    legacy("Fine", 127, 64),    // 1
    plain("KBT", 1, 1),         // 2
    plain("TuneMode", 3, 0),    // 3
    legacy("PMAmount", 127, 0), // 4
    plain("On", 1, 1),          // 5
    legacy("PitchMod", 127, 0), // 6
};
// Shares the mode name "Wave" with OscC but has its own numbers, 2 and 0 in place of 6 and 2, so a
// mode has to be read together with its module.
constexpr ModeSpec oscpm_modes[] = {{"Wave", 2, 0}};

constexpr PortSpec fltmulti_in[] = {
    {.name = "in", .signal = audio},
    {.name = "PitchVar", .signal = control, .knob = 1},
    {.name = "Pitch", .signal = control, .knob = 0, .adds = 256.0f},
};
// All three responses are separate outputs, so no param selects between them. FltNord has one
// output and a Type param instead.
constexpr PortSpec fltmulti_out[] = {
    {.name = "LP", .signal = audio},
    {.name = "BP", .signal = audio},
    {.name = "HP", .signal = audio},
};
// The seven positions and defaults equal the first seven of fltnord_params; just the name at 1
// differs, FreqMod here and PitchMod there.
constexpr ParamSpec fltmulti_params[] = {
    hz("Freq", 127, 75, 60, 440),     // 0
    fraction("FreqMod", 127, 0),      // 1
    stepped_range("KBT", 4, 0, 0, 1), // 2
    plain("GC", 1, 1),                // 3
    fraction("Res", 127, 0),          // 4
    plain("Slope", 1, 1),             // 5
    plain("On", 1, 1),                // 6
};

constexpr PortSpec clip_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Mod", .signal = control, .knob = 0},
};
constexpr PortSpec clip_out[] = {
    {.name = "out", .signal = audio},
};
// ClipMod at 0 uses the fraction mapping while Clip at 1 uses legacy, so equal knob positions on
// the two need not give equal values.
constexpr ParamSpec clip_params[] = {
    fraction("ClipMod", 127, 0), // 0
    legacy("Clip", 127, 0),      // 1
    plain("Shape", 1, 0),        // 2
    plain("On", 1, 1),           // 3
};

constexpr PortSpec dlysinglea_in[] = {
    {.name = "in", .signal = audio},
};
constexpr PortSpec dlysinglea_out[] = {
    {.name = "out", .signal = audio},
};
// Time is the whole list. There is no On param, so code that looks for a bypass switch by name has
// to cope with its absence.
constexpr ParamSpec dlysinglea_params[] = {
    legacy("Time", 127, 64), // 0
};
constexpr ModeSpec dlysinglea_modes[] = {{"Range", 7, 3}};

// mod is an audio signal here, whereas the modulation inputs of DelayB are control signals.
constexpr PortSpec dlysingleb_in[] = {
    {.name = "in", .signal = audio},
    {.name = "mod", .signal = audio, .knob = 1},
};
constexpr PortSpec dlysingleb_out[] = {
    {.name = "out", .signal = audio},
};
// TimeMod starts at 64, not at 0 like FBMod in DelayB, so the amount is already up when a cable is
// plugged in.
constexpr ParamSpec dlysingleb_params[] = {
    legacy("Time", 127, 64),    // 0
    legacy("TimeMod", 127, 64), // 1
};
constexpr ModeSpec dlysingleb_modes[] = {{"Range", 7, 3}};

// PWMod names knob 6 and PhaseMod knob 12, both amounts. The base pulse width is SqrPW, away at
// position 11.
constexpr PortSpec oscdual_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchMod", .signal = audio, .knob = 3},
    {.name = "Sync", .signal = audio},
    {.name = "PWMod", .signal = audio, .knob = 6},
    {.name = "PhaseMod", .signal = audio, .knob = 12},
};
constexpr PortSpec oscdual_out[] = {
    {.name = "Out", .signal = audio},
};
// SqrLevel starts at 127 while SawLevel and SubLevel start at 0, so a new module sounds the square
// part alone until the others are raised. On is at 10, in the middle of the list.
constexpr ParamSpec oscdual_params[] = {
    legacy("Coarse", 127, 64),      // 0
    legacy("Fine", 127, 64),        // 1
    plain("KBT", 1, 1),             // 2
    legacy("PitchMod", 127, 0),     // 3
    plain("TuneMode", 3, 0),        // 4
    fraction("SqrLevel", 127, 127), // 5
    fraction("PWMod", 127, 0),      // 6
    fraction("SawLevel", 127, 0),   // 7
    legacy("SawPhase", 127, 0),     // 8
    fraction("SubLevel", 127, 0),   // 9
    plain("On", 1, 1),              // 10
    legacy("SqrPW", 127, 0),        // 11
    fraction("PhaseMod", 127, 0),   // 12
    plain("SoftSqr", 1, 0),         // 13
};

constexpr PortSpec saturate_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Mod", .signal = control, .knob = 1},
};
constexpr PortSpec saturate_out[] = {
    {.name = "out", .signal = audio},
};
// Base first and amount second, so Mod names knob 1. Curve has four positions, 0 to 3, and starts
// on the first.
constexpr ParamSpec saturate_params[] = {
    fraction("Sat", 127, 0),    // 0
    fraction("SatMod", 127, 0), // 1
    plain("On", 1, 1),          // 2
    plain("Curve", 3, 0),       // 3
};

constexpr PortSpec phaser_in[] = {
    {.name = "in", .signal = audio},
};
constexpr PortSpec phaser_out[] = {
    {.name = "out", .signal = audio},
};
// FB starts at 0 here but at 64 in Flanger, although both use the same legacy range from 0 to 127.
constexpr ParamSpec phaser_params[] = {
    plain("Type", 1, 0),     // 0
    legacy("Rate", 127, 64), // 1
    legacy("FB", 127, 0),    // 2
    plain("On", 1, 1),       // 3
};

// Pitch and PitchMod are control signals here, while OscA takes them as audio. In is the sound fed
// into the module and names no knob.
constexpr PortSpec oscstring_in[] = {
    {.name = "In", .signal = audio},
    {.name = "Pitch", .signal = control, .knob = 0, .adds = 256.0f},
    {.name = "PitchMod", .signal = control, .knob = 3},
};
constexpr PortSpec oscstring_out[] = {
    {.name = "Out", .signal = audio},
};
// TuneMode comes after PitchMod as in OscA, at 4, but position 5 holds Decay where OscA has On. On
// moves to 7.
constexpr ParamSpec oscstring_params[] = {
    legacy("Coarse", 127, 64),  // 0
    legacy("Fine", 127, 64),    // 1
    plain("KBT", 1, 1),         // 2
    legacy("PitchMod", 127, 0), // 3
    plain("TuneMode", 3, 0),    // 4
    legacy("Decay", 127, 80),   // 5
    legacy("Damp", 127, 0),     // 6
    plain("On", 1, 1),          // 7
};

constexpr PortSpec eqpeak_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec eqpeak_out[] = {
    {.name = "Out", .signal = audio},
};
// Gain starts at 64, near the middle of 0 to 127, while Level starts at the top. Level follows On,
// so the switch is at 3 and not at the end.
constexpr ParamSpec eqpeak_params[] = {
    legacy("Freq", 127, 60),   // 0
    legacy("Gain", 127, 64),   // 1
    legacy("BW", 127, 64),     // 2
    plain("On", 1, 1),         // 3
    legacy("Level", 127, 127), // 4
};

constexpr PortSpec eq2band_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec eq2band_out[] = {
    {.name = "Out", .signal = audio},
};
// LoFreq and HiFreq each have three positions and start at opposite ends, 0 and 2.
constexpr ParamSpec eq2band_params[] = {
    legacy("LoGain", 127, 64), // 0
    legacy("HiGain", 127, 64), // 1
    legacy("Level", 127, 127), // 2
    plain("On", 1, 1),         // 3
    plain("LoFreq", 2, 0),     // 4
    plain("HiFreq", 2, 2),     // 5
};

constexpr PortSpec eq3band_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec eq3band_out[] = {
    {.name = "Out", .signal = audio},
};
// MidFreq is a continuous knob from 0 to 127, unlike the three-position LoFreq and HiFreq. The two
// extra mid knobs push Level from 2 to 4 and On from 3 to 5 compared with eq2band_params.
constexpr ParamSpec eq3band_params[] = {
    legacy("LoGain", 127, 64),  // 0
    legacy("MidGain", 127, 64), // 1
    legacy("MidFreq", 127, 93), // 2
    legacy("HiGain", 127, 64),  // 3
    legacy("Level", 127, 127),  // 4
    plain("On", 1, 1),          // 5
    plain("LoFreq", 2, 0),      // 6
    plain("HiFreq", 2, 2),      // 7
};

constexpr PortSpec dlystereo_in[] = {
    {.name = "in", .signal = audio},
};
constexpr PortSpec dlystereo_out[] = {
    {.name = "outL", .signal = audio},
    {.name = "outR", .signal = audio},
};
// The first six params form left and right pairs, left at the even position: TimeL 0 and TimeR 1,
// then FBL and FBR, then XFBL and XFBR. The XFB pair starts at 0 and the FB pair at 64.
constexpr ParamSpec dlystereo_params[] = {
    legacy("TimeL", 127, 64),    // 0
    legacy("TimeR", 127, 64),    // 1
    fraction("FBL", 127, 64),    // 2
    fraction("FBR", 127, 64),    // 3
    fraction("XFBL", 127, 0),    // 4
    fraction("XFBR", 127, 0),    // 5
    plain("TimeMode", 1, 0),     // 6
    legacy("LP", 127, 127),      // 7
    fraction("DryWet", 127, 64), // 8
    plain("On", 1, 1),           // 9
    legacy("HP", 127, 0),        // 10
};
// A single Range entry serves both channels, so TimeL and TimeR cannot be given different ranges.
constexpr ModeSpec dlystereo_modes[] = {{"Range", 3, 0}};

constexpr PortSpec fltclassic_in[] = {
    {.name = "in", .signal = audio},
    {.name = "PitchVar", .signal = control, .knob = 1},
    {.name = "Pitch", .signal = control, .knob = 0, .adds = 256.0f},
};
constexpr PortSpec fltclassic_out[] = {
    {.name = "out", .signal = audio},
};
// KBT has the same five positions as in FltLP but uses plain instead of stepped_range, so no ends
// are passed to its mapping. Freq uses legacy, not hz, and therefore sets no unit.
constexpr ParamSpec fltclassic_params[] = {
    legacy("Freq", 127, 75),    // 0
    fraction("ModLev", 127, 0), // 1
    plain("KBT", 4, 0),         // 2
    legacy("Res", 127, 0),      // 3
    plain("Roll", 2, 2),        // 4
    plain("On", 1, 1),          // 5
};

constexpr PortSpec shpexp_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Mod", .signal = control, .knob = 1},
};
constexpr PortSpec shpexp_out[] = {
    {.name = "out", .signal = audio},
};
// The layout equals that of saturate_params, base, amount, On and Curve, so Mod names knob 1 in
// both modules.
constexpr ParamSpec shpexp_params[] = {
    fraction("Shape", 127, 0),    // 0
    fraction("ShapeMod", 127, 0), // 1
    plain("On", 1, 1),            // 2
    plain("Curve", 3, 0),         // 3
};

// Mod reaches knob 2, RateMod. Bits has neither an input nor an amount of its own.
constexpr PortSpec digitizer_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Mod", .signal = control, .knob = 2},
};
constexpr PortSpec digitizer_out[] = {
    {.name = "out", .signal = audio},
};
// Bits has thirteen positions, 0 to 12, and starts at 11, one below the top. The value is a
// position, so do not read 11 as a bit depth without its mapping.
constexpr ParamSpec digitizer_params[] = {
    plain("Bits", 12, 11),       // 0
    legacy("Rate", 127, 64),     // 1
    fraction("RateMod", 127, 0), // 2
    plain("On", 1, 1),           // 3
};

constexpr PortSpec wahwah_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Mod", .signal = control, .knob = 0},
};
constexpr PortSpec wahwah_out[] = {
    {.name = "out", .signal = audio},
};
// SweepMod at 0 comes before Sweep at 1. Putting the base first, as saturate does, would require
// changing the knob in wahwah_in to 1.
constexpr ParamSpec wahwah_params[] = {
    fraction("SweepMod", 127, 0), // 0
    fraction("Sweep", 127, 64),   // 1
    plain("On", 1, 1),            // 2
};

// Pitch comes before PitchVar here, the reverse of FltClassic and FltMulti. The knob indices are
// what keep them right: 0 for Freq and 1 for PitchMod.
constexpr PortSpec fltcomb_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Pitch", .signal = control, .knob = 0, .adds = 256.0f},
    {.name = "PitchVar", .signal = control, .knob = 1},
    {.name = "FBMod", .signal = control, .knob = 4},
};
constexpr PortSpec fltcomb_out[] = {
    {.name = "out", .signal = audio},
};
// PitchMod and FB use legacy while FBMod uses fraction, so the two modulation amounts in this
// module are not on the same mapping.
constexpr ParamSpec fltcomb_params[] = {
    legacy("Freq", 127, 64),    // 0
    legacy("PitchMod", 127, 0), // 1
    plain("KBT", 4, 0),         // 2
    legacy("FB", 127, 64),      // 3
    fraction("FBMod", 127, 0),  // 4
    plain("Type", 2, 0),        // 5
    legacy("Level", 127, 127),  // 6
    plain("On", 1, 1),          // 7
};

constexpr PortSpec rect_in[] = {
    {.name = "in", .signal = audio},
};
constexpr PortSpec rect_out[] = {
    {.name = "out", .signal = audio},
};
// Type has four positions and no input can change it; rect_in carries only the sound.
constexpr ParamSpec rect_params[] = {
    plain("Type", 3, 0), // 0
    plain("On", 1, 1),   // 1
};

// Input modn names knob 2n - 1, so mod1 uses 1 and mod2 uses 3. Each follows the time it modifies,
// which sits at 2n - 2.
constexpr PortSpec delaydual_in[] = {
    {.name = "in", .signal = audio},
    {.name = "mod1", .signal = audio, .knob = 1},
    {.name = "mod2", .signal = audio, .knob = 3},
};
constexpr PortSpec delaydual_out[] = {
    {.name = "out1", .signal = audio},
    {.name = "out2", .signal = audio},
};
constexpr ParamSpec delaydual_params[] = {
    legacy("Time1", 127, 64),    // 0
    legacy("Time1Mod", 127, 64), // 1
    legacy("Time2", 127, 64),    // 2
    legacy("Time2Mod", 127, 64), // 3
};
// Range applies to the module as a whole; there is one entry although there are two delay times.
constexpr ModeSpec delaydual_modes[] = {{"Range", 7, 3}};

constexpr PortSpec oscnoise_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchVar", .signal = audio, .knob = 3},
    {.name = "WidthMod", .signal = audio, .knob = 5},
};
constexpr PortSpec oscnoise_out[] = {
    {.name = "Out", .signal = audio},
};
// WidthMod at 5 comes before Width at 6, the opposite of Shape and ShapeMod in OscB. The WidthMod
// input therefore names the lower of the two numbers.
constexpr ParamSpec oscnoise_params[] = {
    legacy("Coarse", 127, 64),    // 0
    legacy("Fine", 127, 64),      // 1
    plain("KBT", 1, 1),           // 2
    legacy("PitchMod", 127, 0),   // 3
    plain("TuneMode", 3, 0),      // 4
    fraction("WidthMod", 127, 0), // 5
    fraction("Width", 127, 0),    // 6
    plain("On", 1, 1),            // 7
};

constexpr PortSpec wavewrap_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Mod", .signal = control, .knob = 0},
};
constexpr PortSpec wavewrap_out[] = {
    {.name = "out", .signal = audio},
};
// As in Clip, the amount is at 0 with the fraction mapping and the base at 1 with the legacy
// mapping, so Mod names 0.
constexpr ParamSpec wavewrap_params[] = {
    fraction("WrapMod", 127, 0), // 0
    legacy("WrapGain", 127, 0),  // 1
    plain("On", 1, 1),           // 2
};

// Freq is at position 1 in this module, so Pitch names 1; the usual 0 would be the FreqMod amount,
// which belongs to PitchVar.
constexpr PortSpec fltphase_in[] = {
    {.name = "In", .signal = audio},
    {.name = "PitchVar", .signal = control, .knob = 0},
    {.name = "SpreadMod", .signal = control, .knob = 2},
    {.name = "FBMod", .signal = control, .knob = 8},
    {.name = "Pitch", .signal = control, .knob = 1},
};
constexpr PortSpec fltphase_out[] = {
    {.name = "Out", .signal = audio},
};
// Amounts and bases are spread out: SpreadMod is 2 for Spread at 5, and FBMod is 8 for FB at 3.
// Check the number and not the neighbour when wiring an input.
constexpr ParamSpec fltphase_params[] = {
    fraction("FreqMod", 127, 0),   // 0
    legacy("Freq", 127, 64),       // 1
    fraction("SpreadMod", 127, 0), // 2
    legacy("FB", 127, 64),         // 3
    plain("Notches", 5, 2),        // 4
    legacy("Spread", 127, 64),     // 5
    plain("On", 1, 1),             // 6
    legacy("Level", 127, 127),     // 7
    fraction("FBMod", 127, 0),     // 8
    plain("Type", 2, 0),           // 9
    plain("KBT", 4, 0),            // 10
};

constexpr PortSpec fltstatic_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec fltstatic_out[] = {
    {.name = "Out", .signal = audio},
};
// The sound is the one input, so there are no amount knobs. GC starts off here, while FltNord and
// FltMulti start it on.
constexpr ParamSpec fltstatic_params[] = {
    hz("Freq", 127, 75, 60, 440), // 0
    legacy("Res", 127, 0),        // 1
    plain("Type", 2, 0),          // 2
    plain("On", 1, 1),            // 3
    plain("GC", 1, 0),            // 4
};

// NavMod is a control signal and FreqMod an audio signal, so the two modulation inputs differ in
// type. They name knobs 5 and 7, each directly after its base value at 4 and 6.
constexpr PortSpec fltvoice_in[] = {
    {.name = "In", .signal = audio},
    {.name = "NavMod", .signal = control, .knob = 5},
    {.name = "FreqMod", .signal = audio, .knob = 7},
};
constexpr PortSpec fltvoice_out[] = {
    {.name = "Out", .signal = audio},
};
// The three vowels choose from nine positions each and start on 0, 1 and 2, so that no two are the
// same at first. Level starts at 100, below its top of 127.
constexpr ParamSpec fltvoice_params[] = {
    plain("Vowel1", 8, 0),       // 0
    plain("Vowel2", 8, 1),       // 1
    plain("Vowel3", 8, 2),       // 2
    legacy("Level", 127, 100),   // 3
    legacy("Nav", 127, 64),      // 4
    fraction("NavMod", 127, 0),  // 5
    legacy("Freq", 127, 64),     // 6
    fraction("FreqMod", 127, 0), // 7
    legacy("Res", 127, 64),      // 8
    plain("On", 1, 1),           // 9
};

// Trig is declared as an audio signal here, while the Trig of DrumSynth is logic. Code that
// handles triggers has to go by the port's signal and not its name.
constexpr PortSpec oscperc_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchVar", .signal = audio, .knob = 4},
    {.name = "Trig", .signal = audio},
};
constexpr PortSpec oscperc_out[] = {
    {.name = "Out", .signal = audio},
};
// TuneMode comes before KBT, at 2 and 3, which is the reverse of OscMaster. KBT also starts off,
// unlike in the other oscillators that have such a switch.
constexpr ParamSpec oscperc_params[] = {
    legacy("Coarse", 127, 64),  // 0
    legacy("Fine", 127, 64),    // 1
    plain("TuneMode", 3, 0),    // 2
    plain("KBT", 1, 0),         // 3
    legacy("PitchMod", 127, 0), // 4
    legacy("Decay", 127, 64),   // 5
    fraction("Click", 127, 64), // 6
    plain("Punch", 1, 0),       // 7
    plain("On", 1, 1),          // 8
};

constexpr PortSpec flanger_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec flanger_out[] = {
    {.name = "Out", .signal = audio},
};
// Rate, Range and FB all start at 64. Range is a knob here, whereas in the delay modules the name
// Range belongs to a mode.
constexpr ParamSpec flanger_params[] = {
    legacy("Rate", 127, 64),  // 0
    legacy("Range", 127, 64), // 1
    legacy("FB", 127, 64),    // 2
    plain("On", 1, 1),        // 3
};

constexpr PortSpec delaya_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec delaya_out[] = {
    {.name = "Out", .signal = audio},
};
// The first four names match DelayB, but On is 4 and TimeMode is 5, against 7 and 4 there. LP also
// starts at 64 and not at 127.
constexpr ParamSpec delaya_params[] = {
    legacy("Time", 127, 64),     // 0
    fraction("FB", 127, 64),     // 1
    legacy("LP", 127, 64),       // 2
    fraction("DryWet", 127, 64), // 3
    plain("On", 1, 1),           // 4
    plain("TimeMode", 1, 0),     // 5
};
constexpr ModeSpec delaya_modes[] = {{"Range", 4, 0}};

// None of the inputs names a knob, since there are no amount params for them. Vel has a normal
// value of 0.25, the other two leave it out.
constexpr PortSpec drumsynth_in[] = {
    {.name = "Trig", .signal = logic},
    {.name = "Vel", .signal = control, .normal = 0.25f},
    {.name = "Pitch", .signal = control},
};
constexpr PortSpec drumsynth_out[] = {
    {.name = "Out", .signal = audio},
};
// The Mst and Slv knobs alternate, Mst at even positions, from 0 up to SlvLvl at 5. FltFreq passes
// 329.62756 to its mapping where FltLP passes 440, so the same knob position need not give the
// same frequency in both.
constexpr ParamSpec drumsynth_params[] = {
    legacy("MstTune", 127, 42),             // 0
    legacy("SlvTune", 127, 15),             // 1
    legacy("MstDcy", 127, 46),              // 2
    legacy("SlvDcy", 127, 50),              // 3
    legacy("MstLvl", 127, 120),             // 4
    legacy("SlvLvl", 127, 102),             // 5
    hz("FltFreq", 127, 57, 60, 329.62756f), // 6
    fraction("FltRes", 127, 32),            // 7
    fraction("FltSwp", 127, 39),            // 8
    legacy("FltDcy", 127, 49),              // 9
    plain("FltType", 2, 1),                 // 10
    legacy("BendAmt", 127, 68),             // 11
    legacy("BendDcy", 127, 61),             // 12
    legacy("Click", 127, 79),               // 13
    legacy("Noise", 127, 115),              // 14
    plain("On", 1, 1),                      // 15
};

constexpr PortSpec reverb_in[] = {
    {.name = "InL", .signal = audio},
    {.name = "InR", .signal = audio},
};
constexpr PortSpec reverb_out[] = {
    {.name = "OutL", .signal = audio},
    {.name = "OutR", .signal = audio},
};
// Only continuous knobs and On are here. Type is chosen through reverb_modes and has no param
// position.
constexpr ParamSpec reverb_params[] = {
    legacy("Time", 127, 64),   // 0
    legacy("Bright", 127, 64), // 1
    legacy("Mix", 127, 64),    // 2
    plain("On", 1, 1),         // 3
};
constexpr ModeSpec reverb_modes[] = {{"Type", 4, 0}};

constexpr PortSpec compress_in[] = {
    {.name = "InL", .signal = audio},
    {.name = "InR", .signal = audio},
    {.name = "SideChain", .signal = audio},
};
// OutR comes first, though the inputs list InL first. Matching inputs to outputs by position would
// exchange the channels, so match them by name.
constexpr PortSpec compress_out[] = {
    {.name = "OutR", .signal = audio},
    {.name = "OutL", .signal = audio},
};
// The first and fifth knobs stop at 42 and Ratio at 66, not at 127, so a value has to be scaled by
// each param's own max. The SideChain switch at 5 starts off, and the input of the same name is a
// separate port.
constexpr ParamSpec compress_params[] = {
    legacy("Thres", 42, 18),    // 0
    legacy("Ratio", 66, 20),    // 1
    legacy("Attack", 127, 1),   // 2
    legacy("Release", 127, 20), // 3
    legacy("Output", 42, 30),   // 4
    plain("SideChain", 1, 0),   // 5
    plain("On", 1, 1),          // 6
};

// The ports have the same order as in OscB, but Shape names knob 8. FMTrack sits at 6 in this
// module and pushes Shape and ShapeMod up to 7 and 8.
constexpr PortSpec oscshpa_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchMod", .signal = audio, .knob = 3},
    {.name = "Sync", .signal = audio},
    {.name = "FM", .signal = audio, .knob = 5},
    {.name = "Shape", .signal = audio, .knob = 8},
};
constexpr PortSpec oscshpa_out[] = {
    {.name = "Out", .signal = audio},
};
// Wave is a param at 9 here and a mode in OscShpB, so the two modules need different ways to read
// their waveform.
constexpr ParamSpec oscshpa_params[] = {
    legacy("Coarse", 127, 64),    // 0
    legacy("Fine", 127, 64),      // 1
    plain("KBT", 1, 1),           // 2
    legacy("PitchMod", 127, 0),   // 3
    plain("TuneMode", 3, 0),      // 4
    legacy("FMAmount", 127, 0),   // 5
    plain("FMTrack", 1, 0),       // 6
    fraction("Shape", 127, 0),    // 7
    fraction("ShapeMod", 127, 0), // 8
    plain("Wave", 5, 0),          // 9
    plain("On", 1, 1),            // 10
};

// Shape names 7 here against 8 in OscShpA. The arrays look alike otherwise, so copying one over
// the other would aim the input at the wrong knob.
constexpr PortSpec oscshpb_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchMod", .signal = audio, .knob = 3},
    {.name = "Sync", .signal = audio},
    {.name = "FM", .signal = audio, .knob = 5},
    {.name = "Shape", .signal = audio, .knob = 7},
};
constexpr PortSpec oscshpb_out[] = {
    {.name = "Out", .signal = audio},
};
// On comes before FMTrack, 8 and 9, while FMTrack is at 6 in OscShpA. Positions 0 to 5 are the
// same in both modules.
constexpr ParamSpec oscshpb_params[] = {
    legacy("Coarse", 127, 64),    // 0
    legacy("Fine", 127, 64),      // 1
    plain("KBT", 1, 1),           // 2
    legacy("PitchMod", 127, 0),   // 3
    plain("TuneMode", 3, 0),      // 4
    legacy("FMAmount", 127, 0),   // 5
    fraction("Shape", 127, 0),    // 6
    fraction("ShapeMod", 127, 0), // 7
    plain("On", 1, 1),            // 8
    plain("FMTrack", 1, 0),       // 9
};
constexpr ModeSpec oscshpb_modes[] = {{"Wave", 8, 0}};

constexpr PortSpec oscmaster_in[] = {
    {.name = "Pitch", .signal = audio, .knob = 0, .adds = 256.0f},
    {.name = "PitchMod", .signal = audio, .knob = 4},
};
constexpr PortSpec oscmaster_out[] = {
    {.name = "Out", .signal = audio},
};
// There is no On and no waveform, and TuneMode stops at 2 where OscA allows 3. PitchMod comes
// after TuneMode, so its input names 4 rather than 3.
constexpr ParamSpec oscmaster_params[] = {
    legacy("Coarse", 127, 64),  // 0
    legacy("Fine", 127, 64),    // 1
    plain("KBT", 1, 1),         // 2
    plain("TuneMode", 2, 0),    // 3
    legacy("PitchMod", 127, 0), // 4
};

// Pitch names knob 2, the PitchMod amount, and has no adds value. In the oscillators a port of
// this name points to the Coarse knob instead.
constexpr PortSpec pshift_in[] = {
    {.name = "In", .signal = audio},
    {.name = "Pitch", .signal = control, .knob = 2},
};
constexpr PortSpec pshift_out[] = {
    {.name = "Out", .signal = audio},
};
// Semi and Fine both start at 64. Delay has four positions and starts on the third.
constexpr ParamSpec pshift_params[] = {
    legacy("Semi", 127, 64),    // 0
    legacy("Fine", 127, 64),    // 1
    legacy("PitchMod", 127, 0), // 2
    plain("Delay", 3, 2),       // 3
    plain("On", 1, 1),          // 4
};

constexpr PortSpec dlyeight_in[] = {
    {.name = "in", .signal = audio},
};
// Eight outputs share one Time knob, so their times cannot be set one by one; DelayQuad has a knob
// for each.
constexpr PortSpec dlyeight_out[] = {
    {.name = "out1", .signal = audio}, {.name = "out2", .signal = audio},
    {.name = "out3", .signal = audio}, {.name = "out4", .signal = audio},
    {.name = "out5", .signal = audio}, {.name = "out6", .signal = audio},
    {.name = "out7", .signal = audio}, {.name = "out8", .signal = audio},
};
constexpr ParamSpec dlyeight_params[] = {
    legacy("Time", 127, 0), // 0
};
constexpr ModeSpec dlyeight_modes[] = {{"Range", 7, 3}};

// Input modn names knob 2n - 1, the amount right after its own time: mod3 uses 5, which is
// Time3Mod.
constexpr PortSpec delayquad_in[] = {
    {.name = "in", .signal = audio},
    {.name = "mod1", .signal = audio, .knob = 1},
    {.name = "mod2", .signal = audio, .knob = 3},
    {.name = "mod3", .signal = audio, .knob = 5},
    {.name = "mod4", .signal = audio, .knob = 7},
};
// The unnumbered out takes position 0, so outn is at position n. In DelayDual there is no such
// entry and outn is at n - 1.
constexpr PortSpec delayquad_out[] = {
    {.name = "out", .signal = audio},  {.name = "out1", .signal = audio},
    {.name = "out2", .signal = audio}, {.name = "out3", .signal = audio},
    {.name = "out4", .signal = audio},
};
// Times are at even positions and amounts at odd ones up to 7. TimeMode at 8 is a single setting
// for all four.
constexpr ParamSpec delayquad_params[] = {
    legacy("Time1", 127, 64),    // 0
    legacy("Time1Mod", 127, 64), // 1
    legacy("Time2", 127, 64),    // 2
    legacy("Time2Mod", 127, 64), // 3
    legacy("Time3", 127, 64),    // 4
    legacy("Time3Mod", 127, 64), // 5
    legacy("Time4", 127, 64),    // 6
    legacy("Time4Mod", 127, 64), // 7
    plain("TimeMode", 1, 0),     // 8
};
constexpr ModeSpec delayquad_modes[] = {{"Range", 7, 3}};

// clk is logic while in is audio. The row for this module has neither params nor modes, so readers
// of those lists have to accept empty ones.
constexpr PortSpec dlyshiftreg_in[] = {
    {.name = "in", .signal = audio},
    {.name = "clk", .signal = logic},
};
constexpr PortSpec dlyshiftreg_out[] = {
    {.name = "out1", .signal = audio}, {.name = "out2", .signal = audio},
    {.name = "out3", .signal = audio}, {.name = "out4", .signal = audio},
    {.name = "out5", .signal = audio}, {.name = "out6", .signal = audio},
    {.name = "out7", .signal = audio}, {.name = "out8", .signal = audio},
};

constexpr PortSpec dlyclock_in[] = {
    {.name = "in", .signal = audio},
    {.name = "clk", .signal = logic},
};
constexpr PortSpec dlyclock_out[] = {
    {.name = "out", .signal = audio},
};
// Delay is the whole list and starts at 0. There is no Range mode as in the DlySingle modules.
constexpr ParamSpec dlyclock_params[] = {
    legacy("Delay", 127, 0), // 0
};

constexpr PortSpec shpstatic_in[] = {
    {.name = "In", .signal = audio},
};
constexpr PortSpec shpstatic_out[] = {
    {.name = "Out", .signal = audio},
};
// Curve has four positions as in shpExp but starts on the second. Without a Mod input there is no
// amount knob, so On is at 1.
constexpr ParamSpec shpstatic_params[] = {
    plain("Curve", 3, 1), // 0
    plain("On", 1, 1),    // 1
};

// Shift names knob 1, the ShiftMod amount, although knob 0 has the very name of the port. Match by
// index, not by name.
constexpr PortSpec freqshift_in[] = {
    {.name = "In", .signal = audio},
    {.name = "Shift", .signal = control, .knob = 1},
};
constexpr PortSpec freqshift_out[] = {
    {.name = "Down", .signal = audio},
    {.name = "Up", .signal = audio},
};
// Range starts at 2, its highest position, and both Shift and ShiftMod start at 0.
constexpr ParamSpec freqshift_params[] = {
    legacy("Shift", 127, 0),    // 0
    legacy("ShiftMod", 127, 0), // 1
    plain("Range", 2, 2),       // 2
    plain("On", 1, 1),          // 3
};

// The inputs list frequency before colour, but the base knobs list Color at 0 before Freq at 1.
// The amounts follow the input order, FreqMod 3 and ColorMod 4.
constexpr PortSpec metnoise_in[] = {
    {.name = "FreqMod", .signal = audio, .knob = 3},
    {.name = "ColorMod", .signal = audio, .knob = 4},
};
constexpr PortSpec metnoise_out[] = {
    {.name = "Out", .signal = audio},
};
constexpr ParamSpec metnoise_params[] = {
    legacy("Color", 127, 64),   // 0
    legacy("Freq", 127, 64),    // 1
    plain("On", 1, 1),          // 2
    legacy("FreqMod", 127, 0),  // 3
    legacy("ColorMod", 127, 0), // 4
};

// Ratio names knob 1, RatioMod, which starts at 0; the base is PitchRatio at 0.
constexpr PortSpec scratch_in[] = {
    {.name = "In", .signal = audio},
    {.name = "Ratio", .signal = control, .knob = 1},
};
constexpr PortSpec scratch_out[] = {
    {.name = "Out", .signal = audio},
};
// PitchRatio starts at 80 rather than the 64 used by many knobs here, so resetting it to the
// middle is not the same as resetting it to its default.
constexpr ParamSpec scratch_params[] = {
    legacy("PitchRatio", 127, 80), // 0
    legacy("RatioMod", 127, 0),    // 1
    plain("Delay", 3, 2),          // 2
    plain("On", 1, 1),             // 3
};

constexpr PortSpec dxrouter_in[] = {
    {.name = "In1", .signal = audio}, {.name = "In2", .signal = audio},
    {.name = "In3", .signal = audio}, {.name = "In4", .signal = audio},
    {.name = "In5", .signal = audio}, {.name = "In6", .signal = audio},
};
// Outputs 0 to 5 mirror the six inputs, and Main comes after them at 6. There is one more output
// than there are inputs.
constexpr PortSpec dxrouter_out[] = {
    {.name = "Out1", .signal = audio}, {.name = "Out2", .signal = audio},
    {.name = "Out3", .signal = audio}, {.name = "Out4", .signal = audio},
    {.name = "Out5", .signal = audio}, {.name = "Out6", .signal = audio},
    {.name = "Main", .signal = audio},
};
// Algorithm runs from 0 to 31, giving 32 choices, and Feedback from 0 to 7, giving eight. A count
// from 1 would be off by one.
constexpr ParamSpec dxrouter_params[] = {
    plain("Algorithm", 31, 0), // 0
    plain("Feedback", 7, 0),   // 1
};

// Freq and AMod carry normal values, 0.125 and 0.25. No port names a knob, so the AMod param at 16
// is not linked to the AMod input by this table.
constexpr PortSpec operator_in[] = {
    {.name = "Freq", .signal = control, .normal = 0.125f},
    {.name = "FM", .signal = audio},
    {.name = "Gate", .signal = logic},
    {.name = "Note", .signal = control},
    {.name = "AMod", .signal = control, .normal = 0.25f},
    {.name = "Vel", .signal = control},
    {.name = "Pitch", .signal = control},
};
constexpr PortSpec operator_out[] = {
    {.name = "Out", .signal = audio},
};
// Rate and level alternate through the envelope: Rn is at 2n + 6 and Ln at 2n + 7, so R3 is 12 and
// L3 is 13. L4 starts at 0 while the first three levels start at 99. Detune starts at 7, the exact
// middle of 0 to 14.
constexpr ParamSpec operator_params[] = {
    plain("KBT", 1, 1),          // 0
    plain("Sync", 1, 0),         // 1
    plain("TuneMode", 1, 0),     // 2
    plain("Coarse", 31, 1),      // 3
    plain("Fine", 99, 0),        // 4
    plain("Detune", 14, 7),      // 5
    plain("KeyVel", 7, 0),       // 6
    plain("RateScale", 7, 0),    // 7
    plain("R1", 99, 90),         // 8
    plain("L1", 99, 99),         // 9
    plain("R2", 99, 80),         // 10
    plain("L2", 99, 99),         // 11
    plain("R3", 99, 70),         // 12
    plain("L3", 99, 99),         // 13
    plain("R4", 99, 70),         // 14
    plain("L4", 99, 0),          // 15
    plain("AMod", 7, 0),         // 16
    plain("BreakPoint", 99, 50), // 17
    plain("LCurve", 3, 0),       // 18
    plain("LDepth", 99, 0),      // 19
    plain("RCurve", 3, 0),       // 20
    plain("RDepth", 99, 0),      // 21
    plain("Level", 99, 99),      // 22
    plain("On", 1, 1),           // 23
    plain("KBG", 1, 1),          // 24
};

// The vocoder of the kel family has an array with this name too. Both are in unnamed namespaces,
// so each belongs to its own source file and they do not clash.
constexpr PortSpec vocoder_in[] = {
    {.name = "Ctrl", .signal = audio},
    {.name = "In", .signal = audio},
};
constexpr PortSpec vocoder_out[] = {
    {.name = "Out", .signal = audio},
};
// Band n is at position n - 1 and starts at value n, so each band starts on its own number: Band5
// is at 4 with value 5. The range is 0 to 16, which leaves 0 as an extra value that no band starts
// on.
constexpr ParamSpec vocoder_params[] = {
    plain("Band1", 16, 1),   // 0
    plain("Band2", 16, 2),   // 1
    plain("Band3", 16, 3),   // 2
    plain("Band4", 16, 4),   // 3
    plain("Band5", 16, 5),   // 4
    plain("Band6", 16, 6),   // 5
    plain("Band7", 16, 7),   // 6
    plain("Band8", 16, 8),   // 7
    plain("Band9", 16, 9),   // 8
    plain("Band10", 16, 10), // 9
    plain("Band11", 16, 11), // 10
    plain("Band12", 16, 12), // 11
    plain("Band13", 16, 13), // 12
    plain("Band14", 16, 14), // 13
    plain("Band15", 16, 15), // 14
    plain("Band16", 16, 16), // 15
    plain("Emphasis", 1, 0), // 16
    plain("Monitor", 1, 0),  // 17
};

// Each row sets legacy to true and a legacy_type that no other row here uses; a repeated number
// would make a lookup by type ambiguous. The kind strings mix cases, as in saturate, shpExp and
// OscA, and have no prefix, so "Phaser" here differs from "kel/Phaser". Members follow the
// declaration order that designated initializers require.
constexpr Spec specs[] = {
    {.kind = "FltLP",
     .category = "filter",
     .inputs = fltlp_in,
     .outputs = fltlp_out,
     .params = fltlp_params,
     .modes = fltlp_modes,
     .legacy = true,
     .legacy_type = 87},
    {.kind = "FltHP",
     .category = "filter",
     .inputs = flthp_in,
     .outputs = flthp_out,
     .params = flthp_params,
     .modes = flthp_modes,
     .legacy = true,
     .legacy_type = 134},
    {.kind = "OscA",
     .category = "osc",
     .inputs = osca_in,
     .outputs = osca_out,
     .params = osca_params,
     .legacy = true,
     .legacy_type = 97},
    {.kind = "OscB",
     .category = "osc",
     .inputs = oscb_in,
     .outputs = oscb_out,
     .params = oscb_params,
     .legacy = true,
     .legacy_type = 7},
    {.kind = "OscC",
     .category = "osc",
     .inputs = oscc_in,
     .outputs = oscc_out,
     .params = oscc_params,
     .modes = oscc_modes,
     .legacy = true,
     .legacy_type = 9},
    {.kind = "OscD",
     .category = "osc",
     .inputs = oscd_in,
     .outputs = oscd_out,
     .params = oscd_params,
     .modes = oscd_modes,
     .legacy = true,
     .legacy_type = 96},
    {.kind = "stChorus",
     .category = "fx",
     .inputs = stchorus_in,
     .outputs = stchorus_out,
     .params = stchorus_params,
     .legacy = true,
     .legacy_type = 94},
    {.kind = "FltNord",
     .category = "filter",
     .inputs = fltnord_in,
     .outputs = fltnord_out,
     .params = fltnord_params,
     .legacy = true,
     .legacy_type = 51},
    {.kind = "DelayB",
     .category = "fx",
     .inputs = delayb_in,
     .outputs = delayb_out,
     .params = delayb_params,
     .modes = delayb_modes,
     .legacy = true,
     .legacy_type = 177},
    {.kind = "Overdrive",
     .category = "shaper",
     .inputs = overdrive_in,
     .outputs = overdrive_out,
     .params = overdrive_params,
     .legacy = true,
     .legacy_type = 62},
    {.kind = "Noise",
     .category = "osc",
     .outputs = noise_out,
     .params = noise_params,
     .legacy = true,
     .legacy_type = 31},
    {.kind = "OscPM",
     .category = "osc",
     .inputs = oscpm_in,
     .outputs = oscpm_out,
     .params = oscpm_params,
     .modes = oscpm_modes,
     .legacy = true,
     .legacy_type = 183},
    {.kind = "FltMulti",
     .category = "filter",
     .inputs = fltmulti_in,
     .outputs = fltmulti_out,
     .params = fltmulti_params,
     .legacy = true,
     .legacy_type = 49},
    {.kind = "Clip",
     .category = "shaper",
     .inputs = clip_in,
     .outputs = clip_out,
     .params = clip_params,
     .legacy = true,
     .legacy_type = 61},
    {.kind = "DlySingleA",
     .category = "fx",
     .inputs = dlysinglea_in,
     .outputs = dlysinglea_out,
     .params = dlysinglea_params,
     .modes = dlysinglea_modes,
     .legacy = true,
     .legacy_type = 172},
    {.kind = "DlySingleB",
     .category = "fx",
     .inputs = dlysingleb_in,
     .outputs = dlysingleb_out,
     .params = dlysingleb_params,
     .modes = dlysingleb_modes,
     .legacy = true,
     .legacy_type = 173},
    {.kind = "OscDual",
     .category = "osc",
     .inputs = oscdual_in,
     .outputs = oscdual_out,
     .params = oscdual_params,
     .legacy = true,
     .legacy_type = 164},
    {.kind = "saturate",
     .category = "shaper",
     .inputs = saturate_in,
     .outputs = saturate_out,
     .params = saturate_params,
     .legacy = true,
     .legacy_type = 28},
    {.kind = "Phaser",
     .category = "fx",
     .inputs = phaser_in,
     .outputs = phaser_out,
     .params = phaser_params,
     .legacy = true,
     .legacy_type = 192},
    {.kind = "OscString",
     .category = "osc",
     .inputs = oscstring_in,
     .outputs = oscstring_out,
     .params = oscstring_params,
     .legacy = true,
     .legacy_type = 13},
    {.kind = "EqPeak",
     .category = "filter",
     .inputs = eqpeak_in,
     .outputs = eqpeak_out,
     .params = eqpeak_params,
     .legacy = true,
     .legacy_type = 103},
    {.kind = "Eq2Band",
     .category = "filter",
     .inputs = eq2band_in,
     .outputs = eq2band_out,
     .params = eq2band_params,
     .legacy = true,
     .legacy_type = 32},
    {.kind = "Eq3Band",
     .category = "filter",
     .inputs = eq3band_in,
     .outputs = eq3band_out,
     .params = eq3band_params,
     .legacy = true,
     .legacy_type = 33},
    {.kind = "DlyStereo",
     .category = "fx",
     .inputs = dlystereo_in,
     .outputs = dlystereo_out,
     .params = dlystereo_params,
     .modes = dlystereo_modes,
     .legacy = true,
     .legacy_type = 182},
    {.kind = "FltClassic",
     .category = "filter",
     .inputs = fltclassic_in,
     .outputs = fltclassic_out,
     .params = fltclassic_params,
     .legacy = true,
     .legacy_type = 92},
    {.kind = "shpExp",
     .category = "shaper",
     .inputs = shpexp_in,
     .outputs = shpexp_out,
     .params = shpexp_params,
     .legacy = true,
     .legacy_type = 34},
    {.kind = "Digitizer",
     .category = "fx",
     .inputs = digitizer_in,
     .outputs = digitizer_out,
     .params = digitizer_params,
     .legacy = true,
     .legacy_type = 118},
    {.kind = "WahWah",
     .category = "filter",
     .inputs = wahwah_in,
     .outputs = wahwah_out,
     .params = wahwah_params,
     .legacy = true,
     .legacy_type = 125},
    {.kind = "FltComb",
     .category = "filter",
     .inputs = fltcomb_in,
     .outputs = fltcomb_out,
     .params = fltcomb_params,
     .legacy = true,
     .legacy_type = 162},
    {.kind = "Rect",
     .category = "shaper",
     .inputs = rect_in,
     .outputs = rect_out,
     .params = rect_params,
     .legacy = true,
     .legacy_type = 82},
    {.kind = "DelayDual",
     .category = "fx",
     .inputs = delaydual_in,
     .outputs = delaydual_out,
     .params = delaydual_params,
     .modes = delaydual_modes,
     .legacy = true,
     .legacy_type = 174},
    {.kind = "OscNoise",
     .category = "osc",
     .inputs = oscnoise_in,
     .outputs = oscnoise_out,
     .params = oscnoise_params,
     .legacy = true,
     .legacy_type = 106},
    {.kind = "WaveWrap",
     .category = "shaper",
     .inputs = wavewrap_in,
     .outputs = wavewrap_out,
     .params = wavewrap_params,
     .legacy = true,
     .legacy_type = 74},
    {.kind = "FltPhase",
     .category = "filter",
     .inputs = fltphase_in,
     .outputs = fltphase_out,
     .params = fltphase_params,
     .legacy = true,
     .legacy_type = 102},
    {.kind = "FltStatic",
     .category = "filter",
     .inputs = fltstatic_in,
     .outputs = fltstatic_out,
     .params = fltstatic_params,
     .legacy = true,
     .legacy_type = 54},
    {.kind = "FltVoice",
     .category = "filter",
     .inputs = fltvoice_in,
     .outputs = fltvoice_out,
     .params = fltvoice_params,
     .legacy = true,
     .legacy_type = 45},
    {.kind = "OscPerc",
     .category = "osc",
     .inputs = oscperc_in,
     .outputs = oscperc_out,
     .params = oscperc_params,
     .legacy = true,
     .legacy_type = 196},
    {.kind = "Flanger",
     .category = "fx",
     .inputs = flanger_in,
     .outputs = flanger_out,
     .params = flanger_params,
     .legacy = true,
     .legacy_type = 89},
    {.kind = "DelayA",
     .category = "fx",
     .inputs = delaya_in,
     .outputs = delaya_out,
     .params = delaya_params,
     .modes = delaya_modes,
     .legacy = true,
     .legacy_type = 176},
    {.kind = "DrumSynth",
     .category = "osc",
     .inputs = drumsynth_in,
     .outputs = drumsynth_out,
     .params = drumsynth_params,
     .legacy = true,
     .legacy_type = 58},
    {.kind = "Reverb",
     .category = "fx",
     .inputs = reverb_in,
     .outputs = reverb_out,
     .params = reverb_params,
     .modes = reverb_modes,
     .legacy = true,
     .legacy_type = 12},
    {.kind = "Compress",
     .category = "fx",
     .inputs = compress_in,
     .outputs = compress_out,
     .params = compress_params,
     .legacy = true,
     .legacy_type = 150},
    {.kind = "OscShpA",
     .category = "osc",
     .inputs = oscshpa_in,
     .outputs = oscshpa_out,
     .params = oscshpa_params,
     .legacy = true,
     .legacy_type = 163},
    {.kind = "OscShpB",
     .category = "osc",
     .inputs = oscshpb_in,
     .outputs = oscshpb_out,
     .params = oscshpb_params,
     .modes = oscshpb_modes,
     .legacy = true,
     .legacy_type = 8},
    {.kind = "OscMaster",
     .category = "osc",
     .inputs = oscmaster_in,
     .outputs = oscmaster_out,
     .params = oscmaster_params,
     .legacy = true,
     .legacy_type = 27},
    {.kind = "PShift",
     .category = "fx",
     .inputs = pshift_in,
     .outputs = pshift_out,
     .params = pshift_params,
     .legacy = true,
     .legacy_type = 167},
    {.kind = "DlyEight",
     .category = "fx",
     .inputs = dlyeight_in,
     .outputs = dlyeight_out,
     .params = dlyeight_params,
     .modes = dlyeight_modes,
     .legacy = true,
     .legacy_type = 181},
    {.kind = "DelayQuad",
     .category = "fx",
     .inputs = delayquad_in,
     .outputs = delayquad_out,
     .params = delayquad_params,
     .modes = delayquad_modes,
     .legacy = true,
     .legacy_type = 175},
    {.kind = "DlyShiftReg",
     .category = "fx",
     .inputs = dlyshiftreg_in,
     .outputs = dlyshiftreg_out,
     .legacy = true,
     .legacy_type = 179},
    {.kind = "DlyClock",
     .category = "fx",
     .inputs = dlyclock_in,
     .outputs = dlyclock_out,
     .params = dlyclock_params,
     .legacy = true,
     .legacy_type = 178},
    {.kind = "shpStatic",
     .category = "shaper",
     .inputs = shpstatic_in,
     .outputs = shpstatic_out,
     .params = shpstatic_params,
     .legacy = true,
     .legacy_type = 83},
    {.kind = "FreqShift",
     .category = "fx",
     .inputs = freqshift_in,
     .outputs = freqshift_out,
     .params = freqshift_params,
     .legacy = true,
     .legacy_type = 98},
    {.kind = "MetNoise",
     .category = "osc",
     .inputs = metnoise_in,
     .outputs = metnoise_out,
     .params = metnoise_params,
     .legacy = true,
     .legacy_type = 29},
    {.kind = "scratch",
     .category = "fx",
     .inputs = scratch_in,
     .outputs = scratch_out,
     .params = scratch_params,
     .legacy = true,
     .legacy_type = 63},
    {.kind = "DXRouter",
     .category = "osc",
     .inputs = dxrouter_in,
     .outputs = dxrouter_out,
     .params = dxrouter_params,
     .legacy = true,
     .legacy_type = 165},
    {.kind = "Operator",
     .category = "osc",
     .inputs = operator_in,
     .outputs = operator_out,
     .params = operator_params,
     .legacy = true,
     .legacy_type = 180},
    {.kind = "Vocoder",
     .category = "filter",
     .inputs = vocoder_in,
     .outputs = vocoder_out,
     .params = vocoder_params,
     .legacy = true,
     .legacy_type = 108},
};

} // namespace

// The view refers to a constant array with static storage, so callers can keep it for the whole
// run and must not free it. Its length follows the table, so a new row needs no change here.
std::span<const Spec> rows_legacy_audio() {
    return specs;
}

} // namespace rovivev::spec::rows
