/*
 * Supplies the spec rows of the starter modules as compile-time data. Small helper functions build
 * ports and knobs, named arrays gather them, and the specs array ties these together per kind for
 * rows_custom to hand out. Knobs are addressed by position: a retired input names the index of the
 * knob that takes over its cables, so the order within a parameter array carries meaning.
 */
#include "spec_rows/rows.hpp"

// The starter ("custom/") kinds: plain values, every knob direct.

namespace rovivev::spec::rows {

namespace {

constexpr PortSpec port(std::string_view name, Signal signal) {
    return {.name = name, .signal = signal};
}

// An input kept for old patches only; its cables become cables into `knob`.
constexpr PortSpec retired(std::string_view name, Rate rate, std::uint8_t knob) {
    // The port is a control input whatever its target, and no depth knob is given, unlike
    // fm_onto_freq in the faust rows.
    return {.name = name, .signal = control, .retired = Retired{.rate = rate, .knob = knob}};
}

// The numbers are min, max, default: ("gain", 0, 4, 1) spans 0 to 4 and starts at 1. With a direct
// mapping, ParamSpec::to_real returns the stored value before its clamp and rounding, so range and
// scaling do not alter it there.
constexpr ParamSpec knob(std::string_view name, float min, float max, float default_,
                         Scaling scaling = Scaling::linear) {
    return {.name = name,
            .min = min,
            .max = max,
            .default_ = default_,
            .mapping = Mapping::direct(),
            .scaling = scaling};
}

// Several kinds refer to control_out and audio_out, so a change here reaches all of them.
constexpr PortSpec control_out[] = {port("out", control)};
constexpr PortSpec audio_out[] = {port("out", audio)};
constexpr PortSpec control_in[] = {port("in", control)};
constexpr PortSpec audio_in[] = {port("in", audio)};
constexpr PortSpec osc_in[] = {port("pitch", control), port("fm", audio)};

constexpr ParamSpec constant_params[] = {knob("value", -1, 1, 0)};

constexpr PortSpec keyboard_out[] = {port("pitch", control), port("gate", logic),
                                     port("vel", control)};

constexpr PortSpec out2_in[] = {port("left", audio), port("right", audio)};

// shape has four whole settings, 0 to 3. pw starts at mid-travel: (0.5 - 0.02) / (0.98 - 0.02) =
// 0.5.
constexpr ParamSpec osc_a_params[] = {
    knob("shape", 0, 3, 0, Scaling::stepped),
    knob("tune", -48, 48, 0),
    knob("fine", -100, 100, 0),
    knob("pw", 0.02f, 0.98f, 0.5f),
};
constexpr ParamSpec osc_sine_params[] = {knob("tune", -48, 48, 0)};

// Cables of the old cutoff input move to knob 0, so cutoff must stay first in filter_params. Both
// filter kinds share these two arrays.
constexpr PortSpec filter_in[] = {port("in", audio), retired("cutoff", Rate::octaves(1.0f), 0)};
constexpr PortSpec flt_multi_out[] = {port("lp", audio), port("bp", audio), port("hp", audio)};
constexpr PortSpec flt_ladder_out[] = {port("lp", audio)};
// The exponential taper needs a minimum above 0. Half travel of cutoff gives 20 * sqrt(18000 / 20)
// = 20 * 30 = 600; a linear knob would give 9010.
constexpr ParamSpec filter_params[] = {
    knob("cutoff", 20, 18000, 1000, Scaling::exponential),
    knob("res", 0, 1, 0.3f),
};

constexpr PortSpec env_adsr_in[] = {port("gate", logic)};
// Scaling::time does not meet ParamSpec::exponential_taper, so position places these knobs
// linearly: the default 0.01 of a sits at about 0.001 of the travel.
constexpr ParamSpec env_adsr_params[] = {
    knob("a", 0.0001f, 10, 0.01f, Scaling::time),
    knob("d", 0.0001f, 10, 0.1f, Scaling::time),
    knob("s", 0, 1, 0.7f),
    knob("r", 0.0001f, 10, 0.2f, Scaling::time),
};
constexpr PortSpec env_ad_in[] = {port("trig", logic)};
constexpr ParamSpec env_ad_params[] = {
    knob("a", 0.0001f, 10, 0.01f, Scaling::time),
    knob("d", 0.0001f, 10, 0.2f, Scaling::time),
};

// The only input is a retired one; its cables go to rate, which must therefore stay knob 0.
constexpr PortSpec lfo_a_in[] = {retired("rate", Rate::octaves(1.0f), 0)};
// Half travel of rate is 0.01 * sqrt(20000), about 1.41, so the default 1 lies a little below the
// middle.
constexpr ParamSpec lfo_a_params[] = {
    knob("rate", 0.01f, 200, 1, Scaling::exponential),
    knob("shape", 0, 4, 0, Scaling::stepped),
};

constexpr PortSpec sample_hold_in[] = {port("in", control), port("trig", logic)};

constexpr PortSpec lev_mult_in[] = {port("in", audio), port("ctrl", control)};
// gaincv has an additive rate where cutoff and rate count in octaves; its target, gain, is linear
// and may be 0.
constexpr PortSpec lev_amp_in[] = {port("in", audio), retired("gaincv", Rate::add(1.0f), 0)};
constexpr ParamSpec lev_amp_params[] = {knob("gain", 0, 4, 1)};
constexpr PortSpec lev_add_in[] = {port("a", control), port("b", control)};
constexpr ParamSpec lev_add_params[] = {knob("offset", -1, 1, 0)};
// scale runs through 0 into negative values, so its default 1 sits at (1 + 4) / 8 = 0.625 of the
// travel.
constexpr ParamSpec lev_scaler_params[] = {knob("scale", -4, 4, 1), knob("offset", -1, 1, 0)};

constexpr PortSpec mix2_in[] = {port("in1", audio), port("in2", audio)};
// One level per input, in the order of the inputs; keep the two arrays of a mixer in step, here
// and in the wider ones.
constexpr ParamSpec mix2_params[] = {knob("lvl1", 0, 1, 1), knob("lvl2", 0, 1, 1)};
constexpr PortSpec mix4_in[] = {port("in1", audio), port("in2", audio), port("in3", audio),
                                port("in4", audio)};
constexpr ParamSpec mix4_params[] = {knob("lvl1", 0, 1, 1), knob("lvl2", 0, 1, 1),
                                     knob("lvl3", 0, 1, 1), knob("lvl4", 0, 1, 1)};
constexpr PortSpec mix8_in[] = {port("in1", audio), port("in2", audio), port("in3", audio),
                                port("in4", audio), port("in5", audio), port("in6", audio),
                                port("in7", audio), port("in8", audio)};
constexpr ParamSpec mix8_params[] = {
    knob("lvl1", 0, 1, 1), knob("lvl2", 0, 1, 1), knob("lvl3", 0, 1, 1), knob("lvl4", 0, 1, 1),
    knob("lvl5", 0, 1, 1), knob("lvl6", 0, 1, 1), knob("lvl7", 0, 1, 1), knob("lvl8", 0, 1, 1)};

constexpr PortSpec pan_in[] = {port("in", audio), retired("pancv", Rate::add(1.0f), 0)};
constexpr PortSpec pan_out[] = {port("left", audio), port("right", audio)};
constexpr ParamSpec pan_params[] = {knob("pan", -1, 1, 0)};

// mix and sel are live control inputs without a knob behind them: XFade and Switch2 list no
// params.
constexpr PortSpec xfade_in[] = {port("a", audio), port("b", audio), port("mix", control)};
constexpr PortSpec switch2_in[] = {port("a", audio), port("b", audio), port("sel", control)};

constexpr PortSpec overdrive_in[] = {port("in", audio), retired("drivecv", Rate::add(1.0f), 0)};
constexpr ParamSpec overdrive_params[] = {knob("drive", 0, 2, 0.2f)};
// The range starts at 0.01, so value_at(0) gives 0.01 rather than 0.
constexpr ParamSpec clip_lev_params[] = {knob("level", 0.01f, 2, 1)};
constexpr PortSpec delay_in[] = {port("in", audio), retired("timecv", Rate::add(1.0f), 0)};
// The minimum is 0, which rules out an exponential taper.
constexpr ParamSpec delay_params[] = {knob("time", 0, 2, 0, Scaling::time)};

// The "custom/" prefix makes Spec::scale return 2. Rows may stand in any order, since the built-in
// table arranges them by kind_table, but a kind whose text is not found there is left out of the
// table.
constexpr Spec specs[] = {
    {.kind = "custom/Constant",
     .category = "util",
     .outputs = control_out,
     .params = constant_params},
    {.kind = "custom/Keyboard", .category = "io", .outputs = keyboard_out},
    {.kind = "custom/Out2", .category = "io", .inputs = out2_in},
    {.kind = "custom/OscA",
     .category = "osc",
     .inputs = osc_in,
     .outputs = audio_out,
     .params = osc_a_params},
    {.kind = "custom/OscSine",
     .category = "osc",
     .inputs = osc_in,
     .outputs = audio_out,
     .params = osc_sine_params},
    {.kind = "custom/Noise", .category = "osc", .outputs = audio_out},
    {.kind = "custom/FltMulti",
     .category = "filter",
     .inputs = filter_in,
     .outputs = flt_multi_out,
     .params = filter_params},
    {.kind = "custom/FltLadder",
     .category = "filter",
     .inputs = filter_in,
     .outputs = flt_ladder_out,
     .params = filter_params},
    {.kind = "custom/EnvADSR",
     .category = "env",
     .inputs = env_adsr_in,
     .outputs = control_out,
     .params = env_adsr_params},
    {.kind = "custom/EnvAD",
     .category = "env",
     .inputs = env_ad_in,
     .outputs = control_out,
     .params = env_ad_params},
    {.kind = "custom/LfoA",
     .category = "mod",
     .inputs = lfo_a_in,
     .outputs = control_out,
     .params = lfo_a_params},
    {.kind = "custom/SampleHold",
     .category = "mod",
     .inputs = sample_hold_in,
     .outputs = control_out},
    {.kind = "custom/LevMult", .category = "level", .inputs = lev_mult_in, .outputs = audio_out},
    {.kind = "custom/LevAmp",
     .category = "level",
     .inputs = lev_amp_in,
     .outputs = audio_out,
     .params = lev_amp_params},
    {.kind = "custom/LevAdd",
     .category = "level",
     .inputs = lev_add_in,
     .outputs = control_out,
     .params = lev_add_params},
    {.kind = "custom/Invert", .category = "level", .inputs = control_in, .outputs = control_out},
    {.kind = "custom/LevScaler",
     .category = "level",
     .inputs = control_in,
     .outputs = control_out,
     .params = lev_scaler_params},
    {.kind = "custom/Mix2",
     .category = "mix",
     .inputs = mix2_in,
     .outputs = audio_out,
     .params = mix2_params},
    {.kind = "custom/Mix4",
     .category = "mix",
     .inputs = mix4_in,
     .outputs = audio_out,
     .params = mix4_params},
    {.kind = "custom/Mix8",
     .category = "mix",
     .inputs = mix8_in,
     .outputs = audio_out,
     .params = mix8_params},
    {.kind = "custom/Pan",
     .category = "mix",
     .inputs = pan_in,
     .outputs = pan_out,
     .params = pan_params},
    {.kind = "custom/XFade", .category = "mix", .inputs = xfade_in, .outputs = audio_out},
    {.kind = "custom/Switch2", .category = "route", .inputs = switch2_in, .outputs = audio_out},
    {.kind = "custom/Overdrive",
     .category = "fx",
     .inputs = overdrive_in,
     .outputs = audio_out,
     .params = overdrive_params},
    {.kind = "custom/ClipLev",
     .category = "fx",
     .inputs = audio_in,
     .outputs = audio_out,
     .params = clip_lev_params},
    {.kind = "custom/Delay",
     .category = "fx",
     .inputs = delay_in,
     .outputs = audio_out,
     .params = delay_params},
    {.kind = "custom/NoteScaler", .category = "util", .inputs = control_in, .outputs = control_out},
};

} // namespace

// The built-in table stores the addresses of these elements, so the array must last for the whole
// run, as this namespace-level constant does.
std::span<const Spec> rows_custom() {
    return specs;
}

} // namespace rovivev::spec::rows
