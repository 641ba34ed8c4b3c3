/*
 * Describes switches, selectors, multiplexers and a window switch as constant rows of ports and
 * knobs; the switching itself is not done here. Helpers build ports that default to audio, inputs
 * that read high while unplugged, stepped selectors and linear knobs. Named arrays combine these,
 * and the rows at the end refer to the arrays, many of which are shared between a selector and its
 * mirror image. Port order matters as much as port names, since the on and off sides are not
 * listed in the same order throughout. A read-only span over the table is the only thing made
 * available outside.
 */
#include "spec_rows/rows.hpp"

// Legacy switches, selectors, value switches and multiplexers.

namespace rovivev::spec::rows {

namespace {

// Audio is the default signal, so just the control and logic ports need a second argument.
constexpr PortSpec port(std::string_view name, Signal signal = audio) {
    return {.name = name, .signal = signal};
}

// An audio input that reads a logic high while unplugged, so a lone switch
// can act as a gate source.
constexpr PortSpec high_when_open(std::string_view name) {
    // The signal stays audio, so a patched cable works as usual; the 0.25 applies while nothing is
    // plugged in. swOnOffT, swOnOffM and sw12M use such an input, while sw12 uses the plain one.
    return {.name = name, .signal = audio, .normal = 0.25f};
}

// The button or selector of the generic switches.
constexpr ParamSpec selector(std::string_view name, float max) {
    // Takes the highest setting, not the number of choices: a four-way switch passes 3. The
    // default is fixed at 0, so a switch that should start elsewhere needs another helper.
    return {.name = name,
            .min = 0,
            .max = max,
            .default_ = 0,
            .mapping = Mapping::plain(),
            .scaling = Scaling::stepped};
}

// A knob that the module turns into a signal level itself.
constexpr ParamSpec legacy(std::string_view name, float max, float default_) {
    // Unlike selector() this is linear and takes its own default, as the window switch needs two
    // different ones.
    return {.name = name,
            .min = 0,
            .max = max,
            .default_ = default_,
            .mapping = Mapping::legacy(),
            .scaling = Scaling::linear};
}

// Shared by sw12, sw14 and sw18, the switches that send one input to several outputs.
constexpr PortSpec in[] = {port("in")};
constexpr PortSpec out[] = {port("out")};
// The ctrl output is a control signal beside the switched audio. Six rows use this list: both
// on/off switches, sw21, sw21M, sw41 and sw81.
constexpr PortSpec switched_out[] = {port("out"), port("ctrl", control)};

constexpr PortSpec on_off_in[] = {high_when_open("in")};
// Starts at 0, so both on/off switches begin in their off setting.
constexpr ParamSpec on_off_params[] = {selector("On", 1)};

// Out2 is listed before Out1, so entry 0 is Out2. Sorting them by name would swap the two outputs
// for code that goes by position.
constexpr PortSpec sw12_out[] = {port("Out2"), port("Out1"), port("ctrl", control)};
constexpr ParamSpec sw12_params[] = {selector("Dest", 1)};

constexpr PortSpec sw12m_in[] = {high_when_open("in")};
// The on side comes first here, while sw21m_in below has its off side first.
constexpr PortSpec sw12m_out[] = {port("OutOn"), port("OutOff"), port("ctrl", control)};
// Shared by sw12M and sw21M.
constexpr ParamSpec switch_params[] = {selector("Switch", 1)};

constexpr PortSpec sw21_in[] = {port("in1"), port("in2")};
constexpr ParamSpec sw21_params[] = {selector("Sel", 1)};
// The off input is entry 0 and the on input entry 1, which matches the values 0 and 1 of the
// Switch button.
constexpr PortSpec sw21m_in[] = {port("InOff"), port("InOn")};

constexpr PortSpec sw41_in[] = {port("in1"), port("in2"), port("in3"), port("in4")};
// The top setting 3 gives four choices, counted from zero while the ports are numbered from one.
// sw41 uses it to pick an input and sw14 to pick an output, so the range must fit both.
constexpr ParamSpec sel4_params[] = {selector("Sel", 3)};
constexpr PortSpec sw81_in[] = {port("in1"), port("in2"), port("in3"), port("in4"),
                                port("in5"), port("in6"), port("in7"), port("in8")};
// Eight choices, 0 to 7, shared by sw81 and sw18 in the same way.
constexpr ParamSpec sel8_params[] = {selector("Sel", 7)};

// The ctrl output comes after the switched ones, so o1 to o4 keep entries 0 to 3. In sw18_out it
// is therefore entry 8 instead of 4.
constexpr PortSpec sw14_out[] = {port("o1"), port("o2"), port("o3"), port("o4"),
                                 port("ctrl", control)};
constexpr PortSpec sw18_out[] = {port("o1"), port("o2"), port("o3"),
                                 port("o4"), port("o5"), port("o6"),
                                 port("o7"), port("o8"), port("ctrl", control)};

// The control input follows the signal input, and in val_sw2_in it follows both signals, so Ctrl
// is entry 1 in one and entry 2 in the other.
constexpr PortSpec val_sw1_in[] = {port("in"), port("Ctrl", control)};
// On comes before Off as outputs of ValSw1, but Off comes before On as inputs of ValSw2. The two
// modules mirror each other in function, not in port positions.
constexpr PortSpec val_sw1_out[] = {port("On"), port("Off")};
constexpr PortSpec val_sw2_in[] = {port("Off"), port("On"), port("Ctrl", control)};
// The range stops at 63, not at the 127 of the other linear knobs in this table, and both value
// switches share it.
constexpr ParamSpec value_params[] = {legacy("Value", 63, 0)};

// Used by Mux81 and Mux81X. Ctrl is entry 8, after the eight signals, whereas mux18_in has it at
// entry 1.
constexpr PortSpec mux81_in[] = {port("In1"), port("In2"), port("In3"),
                                 port("In4"), port("In5"), port("In6"),
                                 port("In7"), port("In8"), port("Ctrl", control)};
constexpr PortSpec mux81_out[] = {port("Out")};
constexpr PortSpec mux18_in[] = {port("In"), port("Ctrl", control)};
constexpr PortSpec mux18_out[] = {port("Out1"), port("Out2"), port("Out3"), port("Out4"),
                                  port("Out5"), port("Out6"), port("Out7"), port("Out8")};
// The crossfade starts at 0, and this knob is the one difference in ports and knobs between Mux81X
// and Mux81.
constexpr ParamSpec mux81x_params[] = {legacy("XFade", 127, 0)};

constexpr PortSpec wind_sw_in[] = {port("In"), port("Ctrl", control)};
// Gate is logic beside the audio output, the one logic port in this table.
constexpr PortSpec wind_sw_out[] = {port("Out"), port("Gate", logic)};
// The window starts as 40 to 80. Both knobs span 0 to 127 independently, so nothing here stops
// From being set above To.
constexpr ParamSpec wind_sw_params[] = {legacy("From", 127, 40), legacy("To", 127, 80)};

// swOnOffT and swOnOffM use the same ports and knob and differ just in kind and legacy_type. Mux81
// and Mux18 have no .params, because their Ctrl input does the selecting. Rows sharing an array
// change together, so give a row its own array before altering it alone.
constexpr Spec specs[] = {
    {.kind = "swOnOffT",
     .category = "switch",
     .inputs = on_off_in,
     .outputs = switched_out,
     .params = on_off_params,
     .legacy = true,
     .legacy_type = 76},
    {.kind = "swOnOffM",
     .category = "switch",
     .inputs = on_off_in,
     .outputs = switched_out,
     .params = on_off_params,
     .legacy = true,
     .legacy_type = 36},
    {.kind = "sw12",
     .category = "switch",
     .inputs = in,
     .outputs = sw12_out,
     .params = sw12_params,
     .legacy = true,
     .legacy_type = 90},
    {.kind = "sw12M",
     .category = "switch",
     .inputs = sw12m_in,
     .outputs = sw12m_out,
     .params = switch_params,
     .legacy = true,
     .legacy_type = 186},
    {.kind = "sw21",
     .category = "switch",
     .inputs = sw21_in,
     .outputs = switched_out,
     .params = sw21_params,
     .legacy = true,
     .legacy_type = 100},
    {.kind = "sw21M",
     .category = "switch",
     .inputs = sw21m_in,
     .outputs = switched_out,
     .params = switch_params,
     .legacy = true,
     .legacy_type = 187},
    {.kind = "sw41",
     .category = "switch",
     .inputs = sw41_in,
     .outputs = switched_out,
     .params = sel4_params,
     .legacy = true,
     .legacy_type = 79},
    {.kind = "sw81",
     .category = "switch",
     .inputs = sw81_in,
     .outputs = switched_out,
     .params = sel8_params,
     .legacy = true,
     .legacy_type = 15},
    {.kind = "sw14",
     .category = "switch",
     .inputs = in,
     .outputs = sw14_out,
     .params = sel4_params,
     .legacy = true,
     .legacy_type = 88},
    {.kind = "sw18",
     .category = "switch",
     .inputs = in,
     .outputs = sw18_out,
     .params = sel8_params,
     .legacy = true,
     .legacy_type = 78},
    {.kind = "ValSw1",
     .category = "switch",
     .inputs = val_sw1_in,
     .outputs = val_sw1_out,
     .params = value_params,
     .legacy = true,
     .legacy_type = 17},
    {.kind = "ValSw2",
     .category = "switch",
     .inputs = val_sw2_in,
     .outputs = out,
     .params = value_params,
     .legacy = true,
     .legacy_type = 105},
    {.kind = "Mux81",
     .category = "switch",
     .inputs = mux81_in,
     .outputs = mux81_out,
     .legacy = true,
     .legacy_type = 124},
    {.kind = "Mux18",
     .category = "switch",
     .inputs = mux18_in,
     .outputs = mux18_out,
     .legacy = true,
     .legacy_type = 21},
    {.kind = "Mux81X",
     .category = "switch",
     .inputs = mux81_in,
     .outputs = mux81_out,
     .params = mux81x_params,
     .legacy = true,
     .legacy_type = 60},
    {.kind = "WindSw",
     .category = "switch",
     .inputs = wind_sw_in,
     .outputs = wind_sw_out,
     .params = wind_sw_params,
     .legacy = true,
     .legacy_type = 85},
};

} // namespace

// Gives access to the file-local table without copying it; the data is static, so the span doesn't
// expire.
std::span<const Spec> rows_legacy_switch() {
    return specs;
}

} // namespace rovivev::spec::rows
