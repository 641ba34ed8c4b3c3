// Legacy logic modules. Ports are logic unless they carry values.

#include "spec_rows/legacy_knobs.hpp"
#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

namespace {

using legacy_knobs::fraction;
using legacy_knobs::knob;
using legacy_knobs::selector;

// One-output list shared by Delay, Pulse, CompLev and CompSig, so renaming or retyping this port
// changes all four rows.
constexpr PortSpec out[] = {{.name = "Out", .signal = logic}};

// Invert alone uses this input list. Its two outputs come from out_pair, which Gate uses as well.
constexpr PortSpec in_pair[] = {{.name = "in1", .signal = logic}, {.name = "in2", .signal = logic}};
// Shared by Invert and Gate: an edit made for one of them reaches the other.
constexpr PortSpec out_pair[] = {{.name = "out1", .signal = logic},
                                 {.name = "out2", .signal = logic}};

// Four inputs feed a row with just two outputs, since Gate takes its outputs from out_pair.
constexpr PortSpec gate_in[] = {
    {.name = "in1", .signal = logic},
    {.name = "in2", .signal = logic},
    {.name = "in3", .signal = logic},
    {.name = "in4", .signal = logic},
};
// A mode is described by its number of settings, a selector by its highest value. Count 6
// therefore covers settings 0 to 5, and both modes start at 0.
constexpr ModeSpec gate_modes[] = {
    {.name = "Type1", .count = 6, .default_ = 0},
    {.name = "Type2", .count = 6, .default_ = 0},
};

// "Delay" and "Pulse" share their ports; their knobs differ in defaults.
constexpr PortSpec timed_in[] = {
    {.name = "In", .signal = logic},
    {.name = "TimeMod", .signal = control, .knob = 1},
};
// The TimeMod port in timed_in carries knob = 1, which is an index into this list: Time is 0,
// TimeMod is 1, Range is 2. Delay and Pulse share that port list, so TimeMod has to stay second
// both here and in pulse_params, or the port would point at another knob. Range goes up to 2 and
// starts at 1.
constexpr ParamSpec delay_params[] = {
    knob("Time", 64),
    fraction("TimeMod", 0),
    selector("Range", 2, 1),
};
// Delay has three mode settings where Pulse has two, which is why the two kinds keep separate mode
// lists although their ports are shared.
constexpr ModeSpec delay_modes[] = {{.name = "Mode", .count = 3, .default_ = 0}};
// Same names in the same order as delay_params, with Time starting at 1 instead of 64 and Range at
// 0 instead of 1.
constexpr ParamSpec pulse_params[] = {
    knob("Time", 1),
    fraction("TimeMod", 0),
    selector("Range", 2, 0),
};
constexpr ModeSpec pulse_modes[] = {{.name = "Mode", .count = 2, .default_ = 0}};

// The level comparator takes a control signal and compares with one knob, whereas CompSig takes
// two audio inputs and has no knob at all.
constexpr PortSpec comp_lev_in[] = {{.name = "In", .signal = control}};
constexpr ParamSpec comp_lev_params[] = {knob("Level", 64)};

constexpr PortSpec comp_sig_in[] = {{.name = "A", .signal = audio}, {.name = "B", .signal = audio}};

// Used in both directions, as the outputs of ADConv and the inputs of DAConv, so the bit at a
// given index has the same name on either side. The digit in the name equals the index: b5 is
// entry 5.
constexpr PortSpec bits[] = {
    {.name = "b0", .signal = logic}, {.name = "b1", .signal = logic},
    {.name = "b2", .signal = logic}, {.name = "b3", .signal = logic},
    {.name = "b4", .signal = logic}, {.name = "b5", .signal = logic},
    {.name = "b6", .signal = logic}, {.name = "b7", .signal = logic},
};
// The converters carry audio on their single analogue side and logic on the eight-bit side, so
// these two ports set their signal to audio.
constexpr PortSpec ad_conv_in[] = {{.name = "In", .signal = audio}};
constexpr PortSpec da_conv_out[] = {{.name = "Out", .signal = audio}};

// Both counters take this list. Rst is entry 1 here but entry 2 in flip_flop_in, where In sits
// between it and Clk.
constexpr PortSpec counter_in[] = {{.name = "Clk", .signal = logic},
                                   {.name = "Rst", .signal = logic}};
// Outputs are numbered one up from their index, so Out4 is entry 3. In bin_counter_out the same
// name is entry 2, and the two lists can't stand in for each other even though both hold eight
// logic ports.
constexpr PortSpec e8_counter_out[] = {
    {.name = "Out1", .signal = logic}, {.name = "Out2", .signal = logic},
    {.name = "Out3", .signal = logic}, {.name = "Out4", .signal = logic},
    {.name = "Out5", .signal = logic}, {.name = "Out6", .signal = logic},
    {.name = "Out7", .signal = logic}, {.name = "Out8", .signal = logic},
};
// The number in each name is a binary weight, two to the power of the index: entry 0 is Out1,
// entry 5 is Out32 and entry 7 is Out128. There is no Out3 here, for instance.
constexpr PortSpec bin_counter_out[] = {
    {.name = "Out1", .signal = logic},  {.name = "Out2", .signal = logic},
    {.name = "Out4", .signal = logic},  {.name = "Out8", .signal = logic},
    {.name = "Out16", .signal = logic}, {.name = "Out32", .signal = logic},
    {.name = "Out64", .signal = logic}, {.name = "Out128", .signal = logic},
};

constexpr PortSpec flip_flop_in[] = {
    {.name = "Clk", .signal = logic},
    {.name = "In", .signal = logic},
    {.name = "Rst", .signal = logic},
};
constexpr PortSpec flip_flop_out[] = {{.name = "Q", .signal = logic},
                                      {.name = "NotQ", .signal = logic}};
// Two settings, 0 and 1, starting at 0.
constexpr ModeSpec flip_flop_modes[] = {{.name = "Type", .count = 2, .default_ = 0}};

// Designated initializers must follow the order in which Spec declares its members, so a new field
// goes in at its declared place. Rows without knobs or modes leave .params or .modes out and get
// the member's default. The legacy_type numbers are distinct and don't follow the row order.
constexpr Spec specs[] = {
    {.kind = "Invert",
     .category = "logic",
     .inputs = in_pair,
     .outputs = out_pair,
     .legacy = true,
     .legacy_type = 5},
    {.kind = "Delay",
     .category = "logic",
     .inputs = timed_in,
     .outputs = out,
     .params = delay_params,
     .modes = delay_modes,
     .legacy = true,
     .legacy_type = 42},
    {.kind = "FlipFlop",
     .category = "logic",
     .inputs = flip_flop_in,
     .outputs = flip_flop_out,
     .modes = flip_flop_modes,
     .legacy = true,
     .legacy_type = 91},
    {.kind = "ADConv",
     .category = "logic",
     .inputs = ad_conv_in,
     .outputs = bits,
     .legacy = true,
     .legacy_type = 131},
    {.kind = "DAConv",
     .category = "logic",
     .inputs = bits,
     .outputs = da_conv_out,
     .legacy = true,
     .legacy_type = 132},
    {.kind = "Pulse",
     .category = "logic",
     .inputs = timed_in,
     .outputs = out,
     .params = pulse_params,
     .modes = pulse_modes,
     .legacy = true,
     .legacy_type = 38},
    {.kind = "Gate",
     .category = "logic",
     .inputs = gate_in,
     .outputs = out_pair,
     .modes = gate_modes,
     .legacy = true,
     .legacy_type = 64},
    {.kind = "E8Counter",
     .category = "logic",
     .inputs = counter_in,
     .outputs = e8_counter_out,
     .legacy = true,
     .legacy_type = 86},
    {.kind = "BinCounter",
     .category = "logic",
     .inputs = counter_in,
     .outputs = bin_counter_out,
     .legacy = true,
     .legacy_type = 130},
    {.kind = "CompLev",
     .category = "logic",
     .inputs = comp_lev_in,
     .outputs = out,
     .params = comp_lev_params,
     .legacy = true,
     .legacy_type = 59},
    {.kind = "CompSig",
     .category = "logic",
     .inputs = comp_sig_in,
     .outputs = out,
     .legacy = true,
     .legacy_type = 159},
};

} // namespace

// The table is a constexpr array at namespace scope and lives as long as the program, so the
// returned span stays valid and its caller has nothing to free.
std::span<const Spec> rows_legacy_logic() {
    return specs;
}

} // namespace rovivev::spec::rows
