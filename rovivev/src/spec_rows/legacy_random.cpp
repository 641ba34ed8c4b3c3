// Legacy random generators. An unpatched "Rst" reads 0.25, which gives the
// clocked kinds exactly one reset edge, at their first sample.

#include "spec_rows/legacy_knobs.hpp"
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

using legacy_knobs::knob;
using legacy_knobs::selector;

// These three ports are copied by value into the input lists below, which keeps their names and
// signals alike across the clocked kinds.
constexpr PortSpec clk = {.name = "Clk", .signal = logic};
// The normal value matters: without it an unpatched Rst would take PortSpec's default, and the
// reset at the first sample described above would rest on that default instead.
constexpr PortSpec rst = {.name = "Rst", .signal = logic, .normal = 0.25f};
constexpr PortSpec seed = {.name = "Seed", .signal = control};
constexpr PortSpec value_out[] = {{.name = "Out", .signal = control}};

// Rate points at entry 0 of random_a_params, the Rate knob.
constexpr PortSpec random_a_in[] = {{.name = "Rate", .signal = control, .knob = 0}};
// Edge and Step start at their highest settings, 4 and 3. Step is a four-way selector here but a
// continuous knob in random_b_params.
constexpr ParamSpec random_a_params[] = {
    knob("Rate", 64),        selector("Mode", 1, 0), selector("OutType", 2, 0),
    selector("Range", 3, 1), selector("On", 1, 1),   selector("Edge", 4, 4),
    selector("Step", 3, 3),
};

// RateVar points at entry 3 of random_b_params, where the knob is called RateMod. The link goes by
// index, so the differing names don't matter, but the knob's position does.
constexpr PortSpec random_b_in[] = {
    {.name = "Rate", .signal = control, .knob = 0},
    {.name = "RateVar", .signal = control, .knob = 3},
};
constexpr ParamSpec random_b_params[] = {
    knob("Rate", 64),          selector("Mode", 1, 0),  selector("KBT", 4, 0),
    knob("RateMod", 0),        knob("Step", 127),       selector("On", 1, 1),
    selector("OutType", 2, 0), selector("Range", 3, 1), selector("Edge", 4, 4),
};

// ProbMod points at entry 1, its amount knob, and not at Prob itself in entry 0.
constexpr PortSpec rnd_trig_in[] = {
    clk,
    rst,
    seed,
    {.name = "ProbMod", .signal = control, .knob = 1},
};
// RndTrig puts out logic, so it can't share value_out with the other generators.
constexpr PortSpec rnd_trig_out[] = {{.name = "Out", .signal = logic}};
constexpr ParamSpec rnd_trig_params[] = {
    knob("Prob", 64),
    knob("ProbMod", 0),
    selector("On", 1, 1),
    selector("Mode", 1, 0),
};

// The plain clocked inputs with no modulation, so no knob index is needed.
constexpr PortSpec rnd_clk_a_in[] = {clk, rst, seed};
// The on/off switch is called Active here and is the last entry, while the other lists call it On.
constexpr ParamSpec rnd_clk_a_params[] = {
    knob("Step", 127),         selector("Mode", 1, 0),   selector("Dice", 1, 0),
    selector("OutType", 2, 0), selector("Active", 1, 1),
};

// Index 4 is StepMod, the last entry of rnd_clk_b_params. A knob added ahead of it would shift the
// target, so new ones belong at the end.
constexpr PortSpec rnd_clk_b_in[] = {
    clk,
    rst,
    seed,
    {.name = "StepMod", .signal = control, .knob = 4},
};
constexpr ParamSpec rnd_clk_b_params[] = {
    knob("Step", 127),      selector("OutType", 2, 0), selector("On", 1, 1),
    selector("Mode", 1, 0), knob("StepMod", 0),
};
constexpr ModeSpec rnd_clk_b_modes[] = {{.name = "Character", .count = 2, .default_ = 0}};

// There is no Seed input; the pattern and bank are chosen by knobs and their modulation inputs.
// PatternMod and BankMod name no amount knob, while StepMod has one.
constexpr PortSpec rnd_pattern_in[] = {
    clk,
    rst,
    {.name = "PatternMod", .signal = control},
    {.name = "BankMod", .signal = control},
    {.name = "StepMod", .signal = control, .knob = 4},
};
// StepMod must remain entry 4, after Pattern, Bank, Step and Loop, because the port above refers
// to it by that number.
constexpr ParamSpec rnd_pattern_params[] = {
    knob("Pattern", 64), knob("Bank", 64),          knob("Step", 127),    knob("Loop", 15),
    knob("StepMod", 0),  selector("OutType", 2, 0), selector("On", 1, 1),
};
constexpr ModeSpec rnd_pattern_modes[] = {{.name = "Mode", .count = 2, .default_ = 0}};

// RndPattern and RndClkB are the two rows with modes. RandomA and RandomB have neither a clock nor
// a reset input, so the normal value on Rst doesn't concern them.
constexpr Spec specs[] = {
    {.kind = "RndPattern",
     .category = "random",
     .inputs = rnd_pattern_in,
     .outputs = value_out,
     .params = rnd_pattern_params,
     .modes = rnd_pattern_modes,
     .legacy = true,
     .legacy_type = 208},
    {.kind = "RndClkB",
     .category = "random",
     .inputs = rnd_clk_b_in,
     .outputs = value_out,
     .params = rnd_clk_b_params,
     .modes = rnd_clk_b_modes,
     .legacy = true,
     .legacy_type = 206},
    {.kind = "RndTrig",
     .category = "random",
     .inputs = rnd_trig_in,
     .outputs = rnd_trig_out,
     .params = rnd_trig_params,
     .legacy = true,
     .legacy_type = 205},
    {.kind = "RndClkA",
     .category = "random",
     .inputs = rnd_clk_a_in,
     .outputs = value_out,
     .params = rnd_clk_a_params,
     .legacy = true,
     .legacy_type = 204},
    {.kind = "RandomA",
     .category = "random",
     .inputs = random_a_in,
     .outputs = value_out,
     .params = random_a_params,
     .legacy = true,
     .legacy_type = 200},
    {.kind = "RandomB",
     .category = "random",
     .inputs = random_b_in,
     .outputs = value_out,
     .params = random_b_params,
     .legacy = true,
     .legacy_type = 202},
};

} // namespace

// Returns a view of static data; no row is built or copied by the call.
std::span<const Spec> rows_legacy_random() {
    return specs;
}

} // namespace rovivev::spec::rows
