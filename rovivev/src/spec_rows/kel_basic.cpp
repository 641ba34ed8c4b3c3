/*
 * Supplies the spec rows of the basic kel modules: envelope, LFO, slew, noise, logic, sample and
 * hold, random gate and quantizer. Continuous knobs come from the shared knob helper and pass
 * their value on directly; selectors come from choice, which to_real clamps and rounds to a whole
 * number. Label arrays and port arrays are named constants because the specs hold only views of
 * them. Label order and knob order both carry meaning, as stored values and retired inputs refer
 * to positions.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

constexpr PortSpec adsr_in[] = {
    {.name = "Gate", .signal = logic},
    {.name = "Retrig", .signal = logic},
};

constexpr PortSpec adsr_out[] = {
    {.name = "Env", .signal = control},
    {.name = "Inv", .signal = control},
    {.name = "EOC", .signal = logic},
};

// A label's position is its stored value: "ADSR" is 0, "AD" 1, "Loop" 2. A new label put in the
// middle would change what existing values select.
constexpr std::string_view adsr_modes[] = {"ADSR", "AD", "Loop"};

// The last argument of choice is an index, so "KB" starts at "On". "Mode" has three labels and
// thus a maximum of 2; a stored 1.6 is rounded to 2, "Loop". "Release" stands before "Sustain", so
// their indices are 2 and 3.
constexpr ParamSpec adsr_knobs[] = {
    knob("Attack", "s", 0.0005f, 10.0f, 0.005f, Scaling::time),
    knob("Decay", "s", 0.0005f, 10.0f, 0.2f, Scaling::time),
    knob("Release", "s", 0.0005f, 10.0f, 0.3f, Scaling::time),
    knob("Sustain", "", 0.0f, 1.0f, 0.7f),
    knob("Curve", "", -1.0f, 1.0f, 0.5f),
    knob("Velocity", "", 0.0f, 1.0f, 0.0f),
    choice("KB", off_on, 1),
    choice("Mode", adsr_modes, 0),
};

// Cables of the old "Rate" input go to knob 0, so "Rate" must stay first in lfo_knobs.
constexpr PortSpec lfo_in[] = {
    {.name = "Rate", .signal = control, .retired = Retired{.rate = Rate::octaves(1.0f), .knob = 0}},
    {.name = "Reset", .signal = logic},
};

constexpr PortSpec lfo_out[] = {
    {.name = "Sine", .signal = control}, {.name = "Tri", .signal = control},
    {.name = "Saw", .signal = control},  {.name = "Square", .signal = control},
    {.name = "S&H", .signal = control},  {.name = "Smooth", .signal = control},
};

constexpr std::string_view lfo_ranges[] = {"Bi", "Uni"};
constexpr std::string_view retrig_modes[] = {"Free", "Key"};

// "Rate" starts at exactly half travel: 0.01 * sqrt(100 / 0.01) = 0.01 * 100 = 1. "Division"
// starts at index 5 of the shared list, "1/4".
constexpr ParamSpec lfo_knobs[] = {
    knob("Rate", "Hz", 0.01f, 100.0f, 1.0f, Scaling::exponential),
    choice("Sync", sync_modes, 0),
    choice("Division", divisions, 5),
    knob("Phase", "°", 0.0f, 360.0f, 0.0f),
    choice("Range", lfo_ranges, 0),
    choice("Retrig", retrig_modes, 0),
    knob("KBT", "", 0.0f, 1.0f, 0.0f),
};

constexpr PortSpec slew_in[] = {{.name = "In", .signal = control}};
constexpr PortSpec slew_out[] = {{.name = "Out", .signal = control}};

constexpr std::string_view slew_shapes[] = {"Lin", "Exp"};

// These times may be 0, unlike those of the envelope. position places them linearly, so the
// default 0.1 sits at 0.1 / 10 = 0.01.
constexpr ParamSpec slew_knobs[] = {
    knob("Rise", "s", 0.0f, 10.0f, 0.1f, Scaling::time),
    knob("Fall", "s", 0.0f, 10.0f, 0.1f, Scaling::time),
    choice("Shape", slew_shapes, 0),
};

// No signal is given, so these outputs take the default of PortSpec.
constexpr PortSpec noise_out[] = {{.name = "White"}, {.name = "Pink"}, {.name = "Brown"}};

constexpr PortSpec logic_in[] = {
    {.name = "A", .signal = logic},
    {.name = "B", .signal = logic},
};

constexpr PortSpec logic_out[] = {
    {.name = "AND", .signal = logic},
    {.name = "OR", .signal = logic},
    {.name = "XOR", .signal = logic},
    {.name = "NOT A", .signal = logic},
};

constexpr PortSpec sample_hold_in[] = {
    {.name = "In", .signal = control},
    {.name = "Trig", .signal = logic},
};

constexpr PortSpec sample_hold_out[] = {{.name = "Out", .signal = control}};

constexpr std::string_view hold_modes[] = {"S&H", "T&H"};

constexpr ParamSpec sample_hold_knobs[] = {choice("Mode", hold_modes, 0)};

// The retired "Prob" input adds to knob 0 at a rate of 0.1, a tenth of the rate the additive
// inputs of the custom kinds use.
constexpr PortSpec bernoulli_in[] = {
    {.name = "Trig", .signal = logic},
    {.name = "Prob", .signal = control, .retired = Retired{.rate = Rate::add(0.1f), .knob = 0}},
};

constexpr PortSpec bernoulli_out[] = {
    {.name = "A", .signal = logic},
    {.name = "B", .signal = logic},
};

constexpr std::string_view bernoulli_modes[] = {"Trig", "Latch"};

constexpr ParamSpec bernoulli_knobs[] = {
    knob("Prob", "", 0.0f, 1.0f, 0.5f),
    choice("Mode", bernoulli_modes, 0),
};

// Input and "Out" are both marked as pitch; "Trig" is a logic output.
constexpr PortSpec quantizer_in[] = {{.name = "In", .signal = control, .pitch = true}};

constexpr PortSpec quantizer_out[] = {
    {.name = "Out", .signal = control, .pitch = true},
    {.name = "Trig", .signal = logic},
};

// Fourteen labels, so the selector runs from 0 to 13; its default 1 is "Major".
constexpr std::string_view scales[] = {
    "Chromatic", "Major",       "Minor",      "Dorian",     "Phrygian",   "Lydian", "Mixolydian",
    "Locrian",   "Harm. minor", "Mel. minor", "Maj. penta", "Min. penta", "Blues",  "Whole tone",
};

// Position counts semitones above C: "A" is 9.
constexpr std::string_view roots[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};

constexpr ParamSpec quantizer_knobs[] = {
    choice("Scale", scales, 1),
    choice("Root", roots, 0),
    knob("Transpose", "st", -24.0f, 24.0f, 0.0f),
};

// Noise has no inputs and no knobs, and Logic has no knobs, so those fields are left out.
constexpr Spec specs[] = {
    {.kind = "kel/ADSR",
     .category = "env",
     .inputs = adsr_in,
     .outputs = adsr_out,
     .params = adsr_knobs},
    {.kind = "kel/LFO",
     .category = "lfo",
     .inputs = lfo_in,
     .outputs = lfo_out,
     .params = lfo_knobs},
    {.kind = "kel/Slew",
     .category = "level",
     .inputs = slew_in,
     .outputs = slew_out,
     .params = slew_knobs},
    {.kind = "kel/Noise", .category = "osc", .outputs = noise_out},
    {.kind = "kel/Logic", .category = "logic", .inputs = logic_in, .outputs = logic_out},
    {.kind = "kel/S&H",
     .category = "level",
     .inputs = sample_hold_in,
     .outputs = sample_hold_out,
     .params = sample_hold_knobs},
    {.kind = "kel/Bernoulli",
     .category = "random",
     .inputs = bernoulli_in,
     .outputs = bernoulli_out,
     .params = bernoulli_knobs},
    {.kind = "kel/Quantizer",
     .category = "note",
     .inputs = quantizer_in,
     .outputs = quantizer_out,
     .params = quantizer_knobs},
};

} // namespace

// The span views a constant that lasts for the whole run, which the built-in table needs because
// it keeps pointers to the rows.
std::span<const Spec> rows_kel_basic() {
    return specs;
}

} // namespace rovivev::spec::rows
