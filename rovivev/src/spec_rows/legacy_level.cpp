// Legacy level modules: constants, gain and offset, sample-and-hold, followers.
// Level knobs are legacy 0..127 values; buttons are whole values 0..1.

#include "spec_rows/legacy_knobs.hpp"
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

using legacy_knobs::knob;
using legacy_knobs::selector;

// Fixes the top of selector at 1, so the entry is stepped and holds just 0 or 1. The remaining
// argument is the starting state: button("On", 1) starts switched on.
constexpr ParamSpec button(std::string_view name, float default_) {
    return selector(name, 1, default_);
}

// The older kinds name their ports "in"/"out", the newer ones "In"/"Out".
constexpr PortSpec in_lower[] = {{.name = "in", .signal = audio}};
// Five kinds share this output. Renaming it to match out_upper would rename the port on all five,
// so the two spellings need separate lists.
constexpr PortSpec out_lower[] = {{.name = "out", .signal = audio}};
// Same port name as out_lower but a control signal, used by the three constant kinds, which have
// no inputs.
constexpr PortSpec control_out[] = {{.name = "out", .signal = control}};
// Shared by LevMult and ModAmt. Neither port sets .knob, so the table itself does not link
// ModAmt's Amount to the mod input.
constexpr PortSpec in_mod[] = {{.name = "in", .signal = audio}, {.name = "mod", .signal = audio}};
constexpr PortSpec in_upper[] = {{.name = "In", .signal = audio}};
constexpr PortSpec out_upper[] = {{.name = "Out", .signal = audio}};

constexpr ParamSpec constant_params[] = {knob("Level", 64), button("Pol", 0)};
// Serves both ConstSwT and ConstSwM, so the two kinds always have the same knobs and defaults;
// give one its own list before changing it alone. On starts at 0 here, unlike in ModAmt and
// NoiseGate.
constexpr ParamSpec const_sw_params[] = {knob("Value", 64), button("On", 0), button("Pol", 0)};
constexpr ParamSpec lev_amp_params[] = {knob("Gain", 64), button("Type", 0)};
// Pol starts at 1 here but at 0 in the constant kinds, so the entries are not interchangeable even
// though the ranges match.
constexpr ParamSpec lev_add_params[] = {knob("Offset", 64), button("Pol", 1)};
constexpr ParamSpec mod_amt_params[] = {
    knob("Amount", 100),
    button("On", 1),
    button("ExpLin", 0),
    button("Mode", 0),
};

// The index 0 on DepthMod is a position in lev_mod_params, where the first entry is the knob of
// the same name.
constexpr PortSpec lev_mod_in[] = {
    {.name = "In", .signal = audio},
    {.name = "Mod", .signal = audio},
    {.name = "DepthMod", .signal = control, .knob = 0},
};
// DepthMod has to stay first. Swapping the two knobs into the more natural order, Depth then
// DepthMod, would silently point the DepthMod input at Depth unless its .knob became 1.
constexpr ParamSpec lev_mod_params[] = {knob("DepthMod", 0), knob("Depth", 64)};

// OutType has six values and starts at 4, while InType has three and starts at 0. The output
// choice comes first in the list.
constexpr ParamSpec lev_conv_params[] = {selector("OutType", 5, 4), selector("InType", 2, 0)};

constexpr PortSpec lev_scaler_in[] = {
    {.name = "Note", .signal = control},
    {.name = "In", .signal = audio},
};
// The control signal comes before the audio one, so Level is output 0 and Out is output 1.
constexpr PortSpec lev_scaler_out[] = {
    {.name = "Level", .signal = control},
    {.name = "Out", .signal = audio},
};
// KBT is a two-state button here; the LFO table uses the same name for a selector from 0 to 4.
constexpr ParamSpec lev_scaler_params[] = {
    knob("L", 64),
    knob("BP", 64),
    knob("R", 64),
    button("KBT", 1),
};

constexpr PortSpec min_max_in[] = {{.name = "A", .signal = audio}, {.name = "B", .signal = audio}};
// Both results are separate outputs of one module, and with no knob list there is no switch that
// chooses between them.
constexpr PortSpec min_max_out[] = {{.name = "Min", .signal = audio},
                                    {.name = "Max", .signal = audio}};

// Glide works on a control signal, unlike most neighbours, whose main input is audio. The On input
// and the Active button are separate entries with no index joining them.
constexpr PortSpec glide_in[] = {{.name = "In", .signal = control},
                                 {.name = "On", .signal = logic}};
constexpr PortSpec glide_out[] = {{.name = "Out", .signal = control}};
constexpr ParamSpec glide_params[] = {knob("Time", 64), button("Active", 1), button("Shape", 0)};

// Differs from track_hold_in only in the name of its logic port, Clk against Hold. Both kinds send
// their result to out_upper and have no knobs.
constexpr PortSpec sample_hold_in[] = {{.name = "In", .signal = audio},
                                       {.name = "Clk", .signal = logic}};
constexpr PortSpec track_hold_in[] = {{.name = "In", .signal = audio},
                                      {.name = "Hold", .signal = logic}};

constexpr PortSpec env_follow_out[] = {{.name = "Out", .signal = control}};
constexpr ParamSpec env_follow_params[] = {knob("Attack", 0), knob("Release", 20)};

// Out precedes Env here, the reverse of the envelope table, so code that picks outputs by position
// cannot treat the two alike.
constexpr PortSpec noise_gate_out[] = {
    {.name = "Out", .signal = audio},
    {.name = "Env", .signal = control},
};
// Attack starts at 0 as in EnvFollow, but Release starts at 64 instead of 20. The knobs pass raw
// 0..127 settings, so neither number is a time in itself.
constexpr ParamSpec noise_gate_params[] = {
    knob("Thresh", 20),
    knob("Attack", 0),
    knob("Release", 64),
    button("On", 1),
};

// Sixteen rows, all in category "level". LevMult, sH, TH and MinMax set no .params because they
// have no knobs, while Constant, ConstSwT and ConstSwM set no .inputs. A new row may reuse a list
// above only if port spelling and signal type both match.
constexpr Spec specs[] = {
    {.kind = "Constant",
     .category = "level",
     .outputs = control_out,
     .params = constant_params,
     .legacy = true,
     .legacy_type = 43},
    {.kind = "ConstSwT",
     .category = "level",
     .outputs = control_out,
     .params = const_sw_params,
     .legacy = true,
     .legacy_type = 50},
    {.kind = "LevAmp",
     .category = "level",
     .inputs = in_lower,
     .outputs = out_lower,
     .params = lev_amp_params,
     .legacy = true,
     .legacy_type = 81},
    {.kind = "LevAdd",
     .category = "level",
     .inputs = in_lower,
     .outputs = out_lower,
     .params = lev_add_params,
     .legacy = true,
     .legacy_type = 112},
    {.kind = "LevMult",
     .category = "level",
     .inputs = in_mod,
     .outputs = out_lower,
     .legacy = true,
     .legacy_type = 44},
    {.kind = "ModAmt",
     .category = "level",
     .inputs = in_mod,
     .outputs = out_lower,
     .params = mod_amt_params,
     .legacy = true,
     .legacy_type = 195},
    {.kind = "LevConv",
     .category = "level",
     .inputs = in_lower,
     .outputs = out_lower,
     .params = lev_conv_params,
     .legacy = true,
     .legacy_type = 157},
    {.kind = "LevScaler",
     .category = "level",
     .inputs = lev_scaler_in,
     .outputs = lev_scaler_out,
     .params = lev_scaler_params,
     .legacy = true,
     .legacy_type = 115},
    {.kind = "Glide",
     .category = "level",
     .inputs = glide_in,
     .outputs = glide_out,
     .params = glide_params,
     .legacy = true,
     .legacy_type = 158},
    {.kind = "sH",
     .category = "level",
     .inputs = sample_hold_in,
     .outputs = out_upper,
     .legacy = true,
     .legacy_type = 53},
    {.kind = "TH",
     .category = "level",
     .inputs = track_hold_in,
     .outputs = out_upper,
     .legacy = true,
     .legacy_type = 139},
    {.kind = "ConstSwM",
     .category = "level",
     .outputs = control_out,
     .params = const_sw_params,
     .legacy = true,
     .legacy_type = 188},
    {.kind = "LevMod",
     .category = "level",
     .inputs = lev_mod_in,
     .outputs = out_upper,
     .params = lev_mod_params,
     .legacy = true,
     .legacy_type = 117},
    {.kind = "MinMax",
     .category = "level",
     .inputs = min_max_in,
     .outputs = min_max_out,
     .legacy = true,
     .legacy_type = 128},
    {.kind = "EnvFollow",
     .category = "level",
     .inputs = in_upper,
     .outputs = env_follow_out,
     .params = env_follow_params,
     .legacy = true,
     .legacy_type = 71},
    {.kind = "NoiseGate",
     .category = "level",
     .inputs = in_upper,
     .outputs = noise_gate_out,
     .params = noise_gate_params,
     .legacy = true,
     .legacy_type = 189},
};

} // namespace

// The array has static storage, so the span can be kept for as long as the program runs. It gives
// read-only access, and rows can only be changed in the table itself.
std::span<const Spec> rows_legacy_level() {
    return specs;
}

} // namespace rovivev::spec::rows
