// Legacy envelopes. Time knobs are legacy 0..127 values, level knobs fractions,
// and an unpatched "AM" input reads 0.25: full amplitude.

#include "spec_rows/legacy_knobs.hpp"
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

using legacy_knobs::fraction;
using legacy_knobs::knob;
using legacy_knobs::selector;

// Copied into seven input lists that between them serve all nine kinds below, so a new name or
// normal value here reaches every envelope. A list that spelled out its own AM port without
// .normal would fall back to the PortSpec default and lose the resting level.
constexpr PortSpec am = {.name = "AM", .signal = control, .normal = 0.25f};
// Leads all three output lists, so the envelope signal is output 0 and the audio port output 1 for
// each kind in this table.
constexpr PortSpec env_out = {.name = "Env", .signal = control};

// "Trig", "AM", "In": the inputs of EnvD, EnvH and EnvAHD.
constexpr PortSpec trig_am_in[] = {
    {.name = "Trig", .signal = logic},
    am,
    {.name = "In", .signal = audio},
};
// Shared by seven of the nine kinds. EnvADSR and EnvADR keep lists of their own because their
// audio port is spelled "out".
constexpr PortSpec env_audio_out[] = {env_out, {.name = "Out", .signal = audio}};

// The middle argument of selector is the highest value, not a count: 3 allows 0, 1, 2 and 3.
constexpr ParamSpec env_d_params[] = {knob("Decay", 54), selector("OutType", 3, 0)};
constexpr ParamSpec env_h_params[] = {knob("Hold", 32), selector("OutType", 3, 0)};

constexpr PortSpec env_adsr_in[] = {
    {.name = "in", .signal = audio},
    {.name = "Gate", .signal = logic},
    am,
};
constexpr PortSpec env_adsr_out[] = {env_out, {.name = "out", .signal = audio}};
// Sustain is a fraction, so its default 100 reaches the module as 100/128 = 0.78125, while the
// time knobs pass their raw setting. OutType runs to 5 here but only to 3 in EnvADR, so a stored
// value is not portable between kinds.
constexpr ParamSpec env_adsr_params[] = {
    selector("Shape", 3, 0),  knob("Attack", 0, "s"),   knob("Decay", 54, "s"),
    fraction("Sustain", 100), knob("Release", 14, "s"), selector("OutType", 5, 0),
    selector("KB", 1, 1),     selector("Reset", 1, 0),
};

constexpr PortSpec env_adr_in[] = {
    {.name = "Gate", .signal = logic},
    {.name = "in", .signal = audio},
    am,
};
// The only list here with a third output: End is a logic port, placed last so that Env and out
// keep the positions they have in env_adsr_out.
constexpr PortSpec env_adr_out[] = {
    env_out,
    {.name = "out", .signal = audio},
    {.name = "End", .signal = logic},
};
// One DecayRelease knob stands where EnvADSR has separate Decay and Release knobs, and there is no
// Sustain.
constexpr ParamSpec env_adr_params[] = {
    selector("Shape", 3, 0),       knob("Attack", 0, "s"),     selector("Reset", 1, 0),
    knob("DecayRelease", 54, "s"), selector("TrigGate", 1, 1), selector("OutType", 3, 0),
    selector("KB", 1, 1),          selector("DcyRel", 1, 0),
};

constexpr ParamSpec env_ahd_params[] = {
    selector("Shape", 3, 0), knob("Attack", 0, "s"), knob("Hold", 32, "s"),
    selector("Reset", 1, 0), knob("Decay", 14, "s"), selector("OutType", 3, 0),
    selector("KB", 1, 1),
};

// Each .knob is a zero-based index into mod_adsr_params: 4 is AttackMod, 5 DecayMod, 6 SustainMod
// and 7 ReleaseMod.
constexpr PortSpec mod_adsr_in[] = {
    {.name = "Gate", .signal = logic},
    {.name = "AttackMod", .signal = control, .knob = 4},
    {.name = "DecayMod", .signal = control, .knob = 5},
    {.name = "SustainMod", .signal = control, .knob = 6},
    {.name = "ReleaseMod", .signal = control, .knob = 7},
    {.name = "In", .signal = audio},
    am,
};
// Order matters because mod_adsr_in points into this list by position. Inserting an entry before
// AttackMod would make .knob = 4 land on Release or the new entry, with no compile error, so add
// new knobs at the end or renumber the inputs.
constexpr ParamSpec mod_adsr_params[] = {
    knob("Attack", 0),         knob("Decay", 54),     fraction("Sustain", 100),
    knob("Release", 14),       knob("AttackMod", 0),  knob("DecayMod", 0),
    fraction("SustainMod", 0), knob("ReleaseMod", 0), selector("OutType", 5, 0),
    selector("KB", 1, 1),
};

// The indices start at 3 here, not 4, because mod_ahd_params has three stage knobs before its
// first modulation amount.
constexpr PortSpec mod_ahd_in[] = {
    {.name = "Trig", .signal = logic},
    {.name = "AttackMod", .signal = control, .knob = 3},
    {.name = "HoldMod", .signal = control, .knob = 4},
    {.name = "DecayMod", .signal = control, .knob = 5},
    {.name = "In", .signal = audio},
    am,
};
constexpr ParamSpec mod_ahd_params[] = {
    knob("Attack", 0, "s"), knob("Hold", 32, "s"), knob("Decay", 14, "s"),    knob("AttackMod", 0),
    knob("HoldMod", 0),     knob("DecayMod", 0),   selector("OutType", 3, 0), selector("KB", 1, 1),
};

constexpr PortSpec gate_am_in[] = {
    {.name = "Gate", .signal = logic},
    am,
    {.name = "In", .signal = audio},
};
// Break1 and Break2 are levels, not times: their defaults arrive as 100/128 = 0.78125 and 70/128 =
// 0.546875.
constexpr ParamSpec env_addsr_params[] = {
    selector("KB", 1, 1),      selector("Shape", 3, 0),  knob("Attack", 0, "s"),
    knob("Decay1", 54, "s"),   fraction("Break1", 100),  knob("Decay2", 54, "s"),
    fraction("Break2", 70),    knob("Release", 14, "s"), selector("SusPlac", 1, 1),
    selector("OutType", 5, 0), selector("Reset", 1, 0),
};

constexpr PortSpec env_multi_in[] = {
    {.name = "Gate", .signal = logic},
    {.name = "In", .signal = audio},
    am,
};
// The levels default to 127/128 = 0.9921875, 45/128 = 0.3515625, 0.5 and 0. A fraction knob
// therefore tops out just below 1. SusPlac has four positions here, against two in EnvADDSR.
constexpr ParamSpec env_multi_params[] = {
    fraction("Level1", 127),   fraction("Level2", 45),    fraction("Level3", 64),
    fraction("Level4", 0),     knob("Time1", 0, "s"),     knob("Time2", 30, "s"),
    knob("Time3", 30, "s"),    knob("Time4", 14, "s"),    selector("Reset", 1, 0),
    selector("SusPlac", 3, 2), selector("OutType", 4, 0), selector("KB", 1, 1),
    selector("Shape", 3, 0),
};

// Designated initializers must follow the declaration order of Spec, so keep the fields of a new
// row in this sequence. The legacy_type numbers are distinct but unsorted, and say nothing about a
// row's position.
constexpr Spec specs[] = {
    {.kind = "EnvADSR",
     .category = "env",
     .inputs = env_adsr_in,
     .outputs = env_adsr_out,
     .params = env_adsr_params,
     .legacy = true,
     .legacy_type = 20},
    {.kind = "EnvADR",
     .category = "env",
     .inputs = env_adr_in,
     .outputs = env_adr_out,
     .params = env_adr_params,
     .legacy = true,
     .legacy_type = 84},
    {.kind = "EnvD",
     .category = "env",
     .inputs = trig_am_in,
     .outputs = env_audio_out,
     .params = env_d_params,
     .legacy = true,
     .legacy_type = 55},
    {.kind = "EnvH",
     .category = "env",
     .inputs = trig_am_in,
     .outputs = env_audio_out,
     .params = env_h_params,
     .legacy = true,
     .legacy_type = 41},
    {.kind = "ModADSR",
     .category = "env",
     .inputs = mod_adsr_in,
     .outputs = env_audio_out,
     .params = mod_adsr_params,
     .legacy = true,
     .legacy_type = 23},
    {.kind = "EnvAHD",
     .category = "env",
     .inputs = trig_am_in,
     .outputs = env_audio_out,
     .params = env_ahd_params,
     .legacy = true,
     .legacy_type = 46},
    {.kind = "EnvMulti",
     .category = "env",
     .inputs = env_multi_in,
     .outputs = env_audio_out,
     .params = env_multi_params,
     .legacy = true,
     .legacy_type = 52},
    {.kind = "EnvADDSR",
     .category = "env",
     .inputs = gate_am_in,
     .outputs = env_audio_out,
     .params = env_addsr_params,
     .legacy = true,
     .legacy_type = 119},
    {.kind = "ModAHD",
     .category = "env",
     .inputs = mod_ahd_in,
     .outputs = env_audio_out,
     .params = mod_ahd_params,
     .legacy = true,
     .legacy_type = 169},
};

} // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole program
// and callers must not free it. Its length comes from the array, so a new row needs no count
// changed.
std::span<const Spec> rows_legacy_env() {
    return specs;
}

} // namespace rovivev::spec::rows
