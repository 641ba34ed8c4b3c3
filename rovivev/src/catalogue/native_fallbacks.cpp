/*
 * Describes modules as constant tables: ports with their signal kinds, and knobs with range,
 * default, unit and scaling. A module has an input, an output and a knob array, which fallback()
 * ties together in one Spec by spans, without copying. All of it is built at compile time and has
 * static storage, so pointers and views into it stay valid for the whole run. The manifest
 * searches these specs after the registered factories and the built-in table, and the renaming of
 * old kinds reads them too. They carry no code that creates a module.
 */
#include "rovivev/manifest.hpp"

#include <array>

// The specs of the built-in native modules, used while their kinds are not
// registered. Every knob is direct; none has modes.

namespace rovivev::manifest {

namespace {

using spec::ParamSpec;
using spec::PortSpec;
using spec::Scaling;
using spec::Spec;
using sv = std::string_view;

// Bounds and default are in the knob's own unit. For a knob with choices the range must be 0 to
// the number of choices minus 1; nothing here checks that, so lengthening a list means raising the
// maximum of the knobs that use it. Exponential knobs need a minimum above 0, because an
// exponential scale cannot start from zero; a range that includes 0 uses linear or stepped
// scaling.
constexpr ParamSpec knob(sv name, float min, float max, float def, sv unit = "",
                         Scaling scaling = Scaling::linear, std::span<const sv> choices = {}) {
    // The texts and choices are views, so they must refer to literals or static arrays.
    return {.name = name,
            .unit = unit,
            .choices = choices,
            .min = min,
            .max = max,
            .default_ = def,
            .mapping = spec::Mapping::direct(),
            .scaling = scaling};
}

// Only "V/Oct" sets the pitch flag in these tables.
constexpr PortSpec port(sv name, std::uint8_t signal, bool pitch = false) {
    return {.name = name, .signal = signal, .pitch = pitch};
}

// The knob's value is the index into the list: 0 is "Log", 1 is "Lin". Reordering a list therefore
// changes what an existing value means.
constexpr sv choices_0[] = {"Log", "Lin"};
// Shared by knobs of the spectrum, multiband and function modules; an edit here reaches all three.
constexpr sv choices_1[] = {"Off", "On"};
constexpr sv choices_2[] = {"TZ", "Lin"};
constexpr sv choices_3[] = {"Pass", "Orbit", "Manual"};
// The knob that uses this starts at 1, "Loop", not at the first entry.
constexpr sv choices_4[] = {"Once", "Loop"};
// The seven non-empty combinations of three, 2 x 2 x 2 - 1. The order is singles, pairs, then all
// three, so the index is not a bit mask: "3" alone is index 2 and "1+2" is index 3.
constexpr sv choices_5[] = {"1", "2", "3", "1+2", "2+3", "1+3", "1+2+3"};
// Not ordered by speed: "Stop" is the highest index.
constexpr sv choices_6[] = {"Slow", "Fast", "Stop"};
constexpr sv choices_7[] = {"Tube", "Tape", "Diode", "Fuzz"};
constexpr sv choices_8[] = {"10 Hz", "100 Hz", "1 kHz", "5 kHz"};
// "Off" has to stay at index 0, the default with which the equaliser bands start switched off.
constexpr sv choices_9[] = {"Off",     "Bell",     "Low Shelf", "High Shelf",
                            "Low Cut", "High Cut", "Notch",     "Band Pass"};
constexpr sv choices_10[] = {"12 dB", "24 dB", "48 dB"};
// "Rössler" has a letter outside ASCII, so in UTF-8 its size in bytes is larger than its count of
// letters.
constexpr sv choices_11[] = {"Lorenz", "Rössler", "Thomas", "Chen"};

constexpr PortSpec spectrum_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
constexpr PortSpec spectrum_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// Scale and Hold start at index 0, "Log" and "Off". Floor ends at -24 dB, so it can never be
// raised to 0 dB.
constexpr ParamSpec spectrum_knobs[] = {
    knob("Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Floor", -120.0f, -24.0f, -96.0f, "dB"),
    knob("Smooth", 0.0f, 0.95f, 0.7f),
    knob("Scale", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_0),
    knob("Hold", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
};
// The pitch input is a control signal, the other four are audio, "Sync" included, which is not a
// logic input here.
constexpr PortSpec throughzero_in[] = {
    port("V/Oct", spec::control, true), port("FM", spec::audio),   port("Index", spec::audio),
    port("Exp", spec::audio),           port("Sync", spec::audio),
};
constexpr PortSpec throughzero_out[] = {
    port("Sine", spec::audio),
    port("Tri", spec::audio),
    port("Saw", spec::audio),
    port("Square", spec::audio),
};
// A cent is a hundredth of a semitone, so Fine reaches one semitone either way. Tune is linear and
// takes fractions of a semitone as well. "Index" and "Exp" name both a knob and an input; the two
// lists are separate, so the names do not clash.
constexpr ParamSpec throughzero_knobs[] = {
    knob("Tune", -48.0f, 48.0f, 0.0f, "st"),
    knob("Fine", -100.0f, 100.0f, 0.0f, "ct"),
    knob("Index", 0.0f, 5.0f, 1.0f),
    knob("Exp", 0.0f, 1.0f, 0.0f),
    knob("Mode", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_2),
};
// "Pitch" is a plain control input: it leaves the pitch flag unset, unlike "V/Oct".
constexpr PortSpec pitchdelay_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("Pitch", spec::control),
};
// The wet pair comes after the main pair, in the same order as in the reverse delay.
constexpr PortSpec pitchdelay_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("Wet L", spec::audio),
    port("Wet R", spec::audio),
};
// Pitch is stepped without choices: whole semitones from -24 to 24, 49 positions, with Fine
// covering the space between them. The default of 7 semitones is a fifth up. Feedback ends at
// 0.95, below the gain of 1 at which a loop stops losing level.
constexpr ParamSpec pitchdelay_knobs[] = {
    knob("Time", 0.02f, 2.0f, 0.35f, "s", Scaling::exponential),
    knob("Feedback", 0.0f, 0.95f, 0.5f),
    knob("Pitch", -24.0f, 24.0f, 7.0f, "st", Scaling::stepped),
    knob("Fine", -100.0f, 100.0f, 0.0f, "ct"),
    knob("Tone", 0.0f, 1.0f, 0.7f),
    knob("Mix", 0.0f, 1.0f, 0.5f),
};
constexpr PortSpec reversedelay_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
constexpr PortSpec reversedelay_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("Wet L", spec::audio),
    port("Wet R", spec::audio),
};
// Time begins at 0.05 s, higher than the 0.02 s of the pitch delay and the tape, so the same time
// cannot be set in all of them.
constexpr ParamSpec reversedelay_knobs[] = {
    knob("Time", 0.05f, 2.0f, 0.5f, "s", Scaling::exponential),
    knob("Feedback", 0.0f, 0.95f, 0.3f),
    knob("Tone", 0.0f, 1.0f, 0.8f),
    knob("Mix", 0.0f, 1.0f, 0.5f),
};
constexpr PortSpec reversereverb_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
constexpr PortSpec reversereverb_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// Two separate times in seconds: Length goes up to 2 s, Decay up to 10 s.
constexpr ParamSpec reversereverb_knobs[] = {
    knob("Length", 0.1f, 2.0f, 0.8f, "s", Scaling::exponential),
    knob("Decay", 0.3f, 10.0f, 3.0f, "s", Scaling::exponential),
    knob("Damp", 0.0f, 1.0f, 0.4f),
    knob("Mix", 0.0f, 1.0f, 0.6f),
};
// The trigger is a logic input next to the audio pair.
constexpr PortSpec doppler_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("Trig", spec::logic),
};
constexpr PortSpec doppler_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("X", spec::control),
};
// Speed is signed, so its range covers both directions and standing still. Lengths are in metres
// and speed in metres per second: at the defaults, 30 m/s covers the 60 m of Range in 2 s.
// Distance and Range are exponential and stay above 0, while Width may be 0 and is linear. Repeat
// starts at 1, "Loop".
constexpr ParamSpec doppler_knobs[] = {
    knob("Mode", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_3),
    knob("Speed", -200.0f, 200.0f, 30.0f, "m/s"),
    knob("Distance", 1.0f, 50.0f, 5.0f, "m", Scaling::exponential),
    knob("Range", 2.0f, 100.0f, 60.0f, "m", Scaling::exponential),
    knob("Position", -1.0f, 1.0f, 0.0f),
    knob("Width", 0.0f, 20.0f, 3.0f, "m"),
    knob("Ears", 0.0f, 1.0f, 0.5f),
    knob("Air", 0.0f, 1.0f, 0.5f),
    knob("Fade", 0.0f, 1.0f, 1.0f),
    knob("Repeat", 0.0f, 1.0f, 1.0f, "", Scaling::stepped, choices_4),
};
constexpr PortSpec tape_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
constexpr PortSpec tape_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// Feedback goes to 1.1, past the gain of 1, unlike the 0.95 of the pitch and reverse delays. Heads
// holds an index from 0 to 6 into the combinations, not a number of heads; the default 0 is head
// "1" alone.
constexpr ParamSpec tape_knobs[] = {
    knob("Time", 0.02f, 1.5f, 0.3f, "s", Scaling::exponential),
    knob("Heads", 0.0f, 6.0f, 0.0f, "", Scaling::stepped, choices_5),
    knob("Feedback", 0.0f, 1.1f, 0.4f),
    knob("Wow", 0.0f, 1.0f, 0.2f),
    knob("Flutter", 0.0f, 1.0f, 0.2f),
    knob("Drive", 0.0f, 1.0f, 0.3f),
    knob("Tone", 0.0f, 1.0f, 0.5f),
    knob("Mix", 0.0f, 1.0f, 0.35f),
};
// "Fast" is a logic input, separate from the "Fast" choice of the Speed knob.
constexpr PortSpec rotary_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("Fast", spec::logic),
};
constexpr PortSpec rotary_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// Speed is an index into "Slow", "Fast" and "Stop", not a rate, so 2 means "Stop". Ramp is a time
// in seconds.
constexpr ParamSpec rotary_knobs[] = {
    knob("Speed", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_6),
    knob("Ramp", 0.1f, 5.0f, 1.0f, "s", Scaling::exponential),
    knob("Horn", 0.0f, 1.0f, 0.5f),
    knob("Spread", 0.0f, 1.0f, 0.7f),
    knob("Drive", 0.0f, 1.0f, 0.2f),
    knob("Mix", 0.0f, 1.0f, 1.0f),
};
constexpr PortSpec drive_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
constexpr PortSpec drive_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// Drive is in decibels here, from 0 to 40 dB, which is an amplitude factor of 1 to 100; the
// default 12 dB is about 4. The tape and rotary modules have a Drive from 0 to 1 instead, so
// values do not carry over. Level is lopsided: 24 dB down but only 12 dB up.
constexpr ParamSpec drive_knobs[] = {
    knob("Type", 0.0f, 3.0f, 0.0f, "", Scaling::stepped, choices_7),
    knob("Drive", 0.0f, 40.0f, 12.0f, "dB"),
    knob("Bias", -2.5f, 2.5f, 0.0f, "V"),
    knob("Tone", -12.0f, 12.0f, 0.0f, "dB"),
    knob("Level", -24.0f, 12.0f, 0.0f, "dB"),
    knob("Mix", 0.0f, 1.0f, 1.0f),
};
constexpr PortSpec freqshift_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("FM", spec::audio),
};
// "Up" and "Down" are outputs of their own after the main pair.
constexpr PortSpec freqshift_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("Up", spec::audio),
    port("Down", spec::audio),
};
// Shift is signed and has no unit; the frequencies are in the choices of Range, which starts at
// index 1, "100 Hz".
constexpr ParamSpec freqshift_knobs[] = {
    knob("Shift", -1.0f, 1.0f, 0.5f),
    knob("Range", 0.0f, 3.0f, 1.0f, "", Scaling::stepped, choices_8),
    knob("Feedback", 0.0f, 0.95f, 0.0f),
    knob("Spread", 0.0f, 1.0f, 0.0f),
    knob("Mix", 0.0f, 1.0f, 1.0f),
};
constexpr PortSpec eq_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
constexpr PortSpec eq_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// Two common knobs, then five for each of eight bands, 42 in all. Knob k (from 0) of band b (from
// 1) sits at 2 + 5 x (b - 1) + k: Band 3 Freq is at 2 + 10 + 1 = 13. The bands differ only in name
// and default frequency, which rises from 40 Hz to 16000 Hz. A new knob inside a band has to go
// into all eight to keep this spacing. Scale is in percent and may be negative; 100 is the
// default.
constexpr ParamSpec eq_knobs[] = {
    knob("Output", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Scale", -100.0f, 200.0f, 100.0f, "%"),
    knob("Band 1 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 1 Freq", 20.0f, 20000.0f, 40.0f, "Hz", Scaling::exponential),
    knob("Band 1 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 1 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 1 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
    knob("Band 2 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 2 Freq", 20.0f, 20000.0f, 100.0f, "Hz", Scaling::exponential),
    knob("Band 2 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 2 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 2 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
    knob("Band 3 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 3 Freq", 20.0f, 20000.0f, 250.0f, "Hz", Scaling::exponential),
    knob("Band 3 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 3 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 3 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
    knob("Band 4 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 4 Freq", 20.0f, 20000.0f, 600.0f, "Hz", Scaling::exponential),
    knob("Band 4 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 4 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 4 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
    knob("Band 5 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 5 Freq", 20.0f, 20000.0f, 1500.0f, "Hz", Scaling::exponential),
    knob("Band 5 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 5 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 5 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
    knob("Band 6 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 6 Freq", 20.0f, 20000.0f, 3500.0f, "Hz", Scaling::exponential),
    knob("Band 6 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 6 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 6 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
    knob("Band 7 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 7 Freq", 20.0f, 20000.0f, 8000.0f, "Hz", Scaling::exponential),
    knob("Band 7 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 7 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 7 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
    knob("Band 8 Shape", 0.0f, 7.0f, 0.0f, "", Scaling::stepped, choices_9),
    knob("Band 8 Freq", 20.0f, 20000.0f, 16000.0f, "Hz", Scaling::exponential),
    knob("Band 8 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 8 Q", 0.1f, 20.0f, 1.0f, "", Scaling::exponential),
    knob("Band 8 Slope", 0.0f, 2.0f, 0.0f, "", Scaling::stepped, choices_10),
};
// "Key" is a third audio input beside the stereo pair.
constexpr PortSpec multiband_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
    port("Key", spec::audio),
};
constexpr PortSpec multiband_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// Ten common knobs, then five for each of six bands, 40 in all. Knob k (from 0) of band b (from 1)
// sits at 10 + 5 x (b - 1) + k: Band 4 Ratio is at 10 + 15 + 1 = 26. Splitting into n bands takes
// n - 1 crossovers, hence five for the maximum of six; the default of three bands needs two, 200
// Hz and 2000 Hz. The crossover defaults ascend, but each has the full range, so the ranges do not
// keep them in order.
constexpr ParamSpec multiband_knobs[] = {
    knob("Attack", 0.0001f, 0.1f, 0.01f, "s", Scaling::exponential),
    knob("Release", 0.01f, 2.0f, 0.15f, "s", Scaling::exponential),
    knob("Mix", 0.0f, 1.0f, 1.0f),
    knob("Output", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Bands", 1.0f, 6.0f, 3.0f, "", Scaling::stepped),
    knob("Crossover 1", 20.0f, 20000.0f, 200.0f, "Hz", Scaling::exponential),
    knob("Crossover 2", 20.0f, 20000.0f, 2000.0f, "Hz", Scaling::exponential),
    knob("Crossover 3", 20.0f, 20000.0f, 5000.0f, "Hz", Scaling::exponential),
    knob("Crossover 4", 20.0f, 20000.0f, 9000.0f, "Hz", Scaling::exponential),
    knob("Crossover 5", 20.0f, 20000.0f, 14000.0f, "Hz", Scaling::exponential),
    knob("Band 1 Thresh", -60.0f, 0.0f, -20.0f, "dB"),
    knob("Band 1 Ratio", 1.0f, 100.0f, 4.0f, ":1", Scaling::exponential),
    knob("Band 1 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 1 Bypass", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 1 Solo", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 2 Thresh", -60.0f, 0.0f, -20.0f, "dB"),
    knob("Band 2 Ratio", 1.0f, 100.0f, 4.0f, ":1", Scaling::exponential),
    knob("Band 2 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 2 Bypass", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 2 Solo", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 3 Thresh", -60.0f, 0.0f, -20.0f, "dB"),
    knob("Band 3 Ratio", 1.0f, 100.0f, 4.0f, ":1", Scaling::exponential),
    knob("Band 3 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 3 Bypass", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 3 Solo", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 4 Thresh", -60.0f, 0.0f, -20.0f, "dB"),
    knob("Band 4 Ratio", 1.0f, 100.0f, 4.0f, ":1", Scaling::exponential),
    knob("Band 4 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 4 Bypass", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 4 Solo", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 5 Thresh", -60.0f, 0.0f, -20.0f, "dB"),
    knob("Band 5 Ratio", 1.0f, 100.0f, 4.0f, ":1", Scaling::exponential),
    knob("Band 5 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 5 Bypass", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 5 Solo", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 6 Thresh", -60.0f, 0.0f, -20.0f, "dB"),
    knob("Band 6 Ratio", 1.0f, 100.0f, 4.0f, ":1", Scaling::exponential),
    knob("Band 6 Gain", -24.0f, 24.0f, 0.0f, "dB"),
    knob("Band 6 Bypass", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Band 6 Solo", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
};
constexpr PortSpec chaos_in[] = {
    port("Reset", spec::logic),
};
// Three control outputs and one logic output; none is audio, although Rate reaches 4000 Hz.
constexpr PortSpec chaos_out[] = {
    port("X", spec::control),
    port("Y", spec::control),
    port("Z", spec::control),
    port("Gate", spec::logic),
};
// Rate spans 0.01 to 4000 Hz, a ratio of 400000 to 1, which a linear knob could not resolve at the
// low end. Level starts at its maximum of 5 V.
constexpr ParamSpec chaos_knobs[] = {
    knob("Attractor", 0.0f, 3.0f, 0.0f, "", Scaling::stepped, choices_11),
    knob("Rate", 0.01f, 4000.0f, 0.5f, "Hz", Scaling::exponential),
    knob("Chaos", 0.0f, 1.0f, 0.5f),
    knob("Level", 0.0f, 5.0f, 5.0f, "V"),
};
// "Cycle" exists as this logic input and as a knob with "Off" and "On".
constexpr PortSpec function_in[] = {
    port("Trig", spec::logic),
    port("In", spec::control),
    port("Cycle", spec::logic),
};
constexpr PortSpec function_out[] = {
    port("Out", spec::control),
    port("EOR", spec::logic),
    port("EOC", spec::logic),
};
// Rise and Fall run from 1 ms to 20 s each; at the defaults one rise and one fall add up to 0.1 +
// 0.5 = 0.6 s. Level starts at its maximum of 10 V.
constexpr ParamSpec function_knobs[] = {
    knob("Rise", 0.001f, 20.0f, 0.1f, "s", Scaling::exponential),
    knob("Fall", 0.001f, 20.0f, 0.5f, "s", Scaling::exponential),
    knob("Shape", -1.0f, 1.0f, 0.0f),
    knob("Cycle", 0.0f, 1.0f, 0.0f, "", Scaling::stepped, choices_1),
    knob("Level", 0.0f, 10.0f, 10.0f, "V"),
};
constexpr PortSpec pingpong_in[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
constexpr PortSpec pingpong_out[] = {
    port("L", spec::audio),
    port("R", spec::audio),
};
// The units differ from the other delays: milliseconds and percent, not seconds and fractions. The
// default Time of 375 is 0.375 s, and the Feedback limit of 110 is a gain of 1.1. Stereo is
// stepped from 0 to 1 but has no choices, so its two positions have no texts.
constexpr ParamSpec pingpong_knobs[] = {
    knob("Time", 10.0f, 2000.0f, 375.0f, "ms", Scaling::exponential),
    knob("Feedback", 0.0f, 110.0f, 55.0f, "%"),
    knob("Tone", 300.0f, 18000.0f, 6000.0f, "Hz", Scaling::exponential),
    knob("Low Cut", 20.0f, 2000.0f, 80.0f, "Hz", Scaling::exponential),
    knob("Width", 0.0f, 100.0f, 100.0f, "%"),
    knob("Mix", 0.0f, 100.0f, 40.0f, "%"),
    knob("Stereo", 0.0f, 1.0f, 0.0f, "", Scaling::stepped),
};

// Inputs and outputs have the same type, so the compiler does not notice when the two are swapped.
// The spans refer to the arrays passed in, which must be static.
constexpr Spec fallback(sv kind, sv category, std::span<const PortSpec> in,
                        std::span<const PortSpec> out, std::span<const ParamSpec> knobs) {
    return {.kind = kind, .category = category, .inputs = in, .outputs = out, .params = knobs};
}

// The count is written out: an entry too many does not compile, but removing one without lowering
// the count would leave an empty Spec at the end. The kinds have the form "native/", vendor, "/",
// name, which the renaming of old kinds relies on: an old "native/Tape" finds the entry whose last
// part is "Tape". Two entries with the same last part would make that name ambiguous.
constexpr std::array<Spec, 15> fallbacks = {
    fallback("native/Kelvane/Spectrum", "io", spectrum_in, spectrum_out, spectrum_knobs),
    fallback("native/Kelvane/ThroughZero", "osc", throughzero_in, throughzero_out,
             throughzero_knobs),
    fallback("native/Kelvane/PitchDelay", "fx", pitchdelay_in, pitchdelay_out, pitchdelay_knobs),
    fallback("native/Kelvane/ReverseDelay", "fx", reversedelay_in, reversedelay_out,
             reversedelay_knobs),
    fallback("native/Kelvane/ReverseReverb", "fx", reversereverb_in, reversereverb_out,
             reversereverb_knobs),
    fallback("native/Kelvane/Doppler", "fx", doppler_in, doppler_out, doppler_knobs),
    fallback("native/Kelvane/Tape", "fx", tape_in, tape_out, tape_knobs),
    fallback("native/Kelvane/Rotary", "fx", rotary_in, rotary_out, rotary_knobs),
    fallback("native/Kelvane/Drive", "shaper", drive_in, drive_out, drive_knobs),
    fallback("native/Kelvane/FreqShift", "fx", freqshift_in, freqshift_out, freqshift_knobs),
    fallback("native/Kelvane/EQ", "filter", eq_in, eq_out, eq_knobs),
    fallback("native/Kelvane/Multiband", "level", multiband_in, multiband_out, multiband_knobs),
    fallback("native/Kelvane/Chaos", "lfo", chaos_in, chaos_out, chaos_knobs),
    fallback("native/Kelvane/Function", "env", function_in, function_out, function_knobs),
    fallback("native/Kelvane/PingPong", "fx", pingpong_in, pingpong_out, pingpong_knobs),
};

} // namespace

// A view of the static array; the manifest passes on pointers to its elements, so it must not
// become a temporary.
std::span<const spec::Spec> native_fallbacks() {
    return fallbacks;
}

} // namespace rovivev::manifest
