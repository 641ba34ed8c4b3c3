/*
 * Constant rows describe clocks, sequencers, a shift register, a switch and an arpeggiator,
 * returned as a view by rows_kel_seq. Many of their knobs are choices over numbered lists, where
 * the default is an index and not the number shown: for a list that starts at 1, index 15 means
 * 16. Two modules, Euclid and Seq, share the clock and reset inputs. Retired inputs in ShiftReg
 * and Arp name their target knob by its position.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

constexpr PortSpec clock_out[] = {
    {.name = "Beat", .signal = logic}, {.name = "A", .signal = logic},
    {.name = "B", .signal = logic},    {.name = "C", .signal = logic},
    {.name = "Run", .signal = logic},  {.name = "Reset", .signal = logic},
};

// "x1" sits at index 5, with divisions below it and multiplications above it, in rising order of
// speed.
constexpr std::string_view ratios[] = {"/16", "/8", "/4", "/3", "/2", "x1",
                                       "x2",  "x3", "x4", "x8", "x16"};

// The defaults are positions in ratios: A at 6 is "x2", B at 8 is "x4" and C at 2 is "/4".
constexpr ParamSpec clock_knobs[] = {
    choice("A", ratios, 6),
    choice("B", ratios, 8),
    choice("C", ratios, 2),
    knob("Width", "", 0.01f, 0.99f, 0.5f),
};

// Shared by kel/Euclid and kel/Seq, so a port added for one appears on the other too.
constexpr PortSpec clock_reset_in[] = {
    {.name = "Clock", .signal = logic},
    {.name = "Reset", .signal = logic},
};

constexpr PortSpec euclid_out[] = {
    {.name = "Hits", .signal = logic},
    {.name = "Rests", .signal = logic},
    {.name = "EOC", .signal = logic},
};

// Steps counts from 1, so index 15 means 16 steps. Pulses and Rotate count from 0, so there index
// and value agree and Pulses 4 means four. The table does not tie Pulses to Steps: 32 pulses can
// be chosen with 16 steps.
constexpr ParamSpec euclid_knobs[] = {
    choice("Steps", numbered(1, 32), 15),
    choice("Pulses", numbered(0, 32), 4),
    choice("Rotate", numbered(0, 31), 0),
};

constexpr PortSpec turing_in[] = {{.name = "Clock", .signal = logic}};

constexpr PortSpec turing_out[] = {
    {.name = "CV", .signal = control},
    {.name = "Gate", .signal = logic},
};

// Length counts from 2, so index 6 means 8 and the lowest setting is 2, never 0 or 1.
constexpr ParamSpec turing_knobs[] = {
    choice("Length", numbered(2, 16), 6),
    knob("Change", "", 0.0f, 1.0f, 0.1f),
    knob("Range", "V", 0.0f, 10.0f, 2.0f),
};

constexpr PortSpec seq_out[] = {
    {.name = "CV", .signal = control},
    {.name = "Gate", .signal = logic},
    {.name = "EOC", .signal = logic},
};

// Index 0 is a count of 1, so a step at its default has one ratchet and there is no setting for
// none.
constexpr auto ratchets = numbered(1, 4);
constexpr std::string_view seq_directions[] = {"Fwd", "Back", "Ping", "Rand"};

// Step values, gate switches and ratchet counts, 16 each, then the shared knobs.
constexpr ParamSpec seq_knobs[] = {
    knob("Step 1", "", 0.0f, 1.0f, 0.0f),  knob("Step 2", "", 0.0f, 1.0f, 0.0f),
    knob("Step 3", "", 0.0f, 1.0f, 0.0f),  knob("Step 4", "", 0.0f, 1.0f, 0.0f),
    knob("Step 5", "", 0.0f, 1.0f, 0.0f),  knob("Step 6", "", 0.0f, 1.0f, 0.0f),
    knob("Step 7", "", 0.0f, 1.0f, 0.0f),  knob("Step 8", "", 0.0f, 1.0f, 0.0f),
    knob("Step 9", "", 0.0f, 1.0f, 0.0f),  knob("Step 10", "", 0.0f, 1.0f, 0.0f),
    knob("Step 11", "", 0.0f, 1.0f, 0.0f), knob("Step 12", "", 0.0f, 1.0f, 0.0f),
    knob("Step 13", "", 0.0f, 1.0f, 0.0f), knob("Step 14", "", 0.0f, 1.0f, 0.0f),
    knob("Step 15", "", 0.0f, 1.0f, 0.0f), knob("Step 16", "", 0.0f, 1.0f, 0.0f),
    choice("Gate 1", off_on, 1),           choice("Gate 2", off_on, 1),
    choice("Gate 3", off_on, 1),           choice("Gate 4", off_on, 1),
    choice("Gate 5", off_on, 1),           choice("Gate 6", off_on, 1),
    choice("Gate 7", off_on, 1),           choice("Gate 8", off_on, 1),
    choice("Gate 9", off_on, 1),           choice("Gate 10", off_on, 1),
    choice("Gate 11", off_on, 1),          choice("Gate 12", off_on, 1),
    choice("Gate 13", off_on, 1),          choice("Gate 14", off_on, 1),
    choice("Gate 15", off_on, 1),          choice("Gate 16", off_on, 1),
    choice("Ratchet 1", ratchets, 0),      choice("Ratchet 2", ratchets, 0),
    choice("Ratchet 3", ratchets, 0),      choice("Ratchet 4", ratchets, 0),
    choice("Ratchet 5", ratchets, 0),      choice("Ratchet 6", ratchets, 0),
    choice("Ratchet 7", ratchets, 0),      choice("Ratchet 8", ratchets, 0),
    choice("Ratchet 9", ratchets, 0),      choice("Ratchet 10", ratchets, 0),
    choice("Ratchet 11", ratchets, 0),     choice("Ratchet 12", ratchets, 0),
    choice("Ratchet 13", ratchets, 0),     choice("Ratchet 14", ratchets, 0),
    choice("Ratchet 15", ratchets, 0),     choice("Ratchet 16", ratchets, 0),
    choice("Steps", numbered(1, 16), 15),  choice("Dir", seq_directions, 0),
    choice("Range", volt_ranges, 0),       knob("Prob", "", 0.0f, 1.0f, 1.0f),
    knob("Width", "", 0.05f, 1.0f, 0.5f),
};

// Loop targets knob 1 of shift_reg_knobs. The input is a logic signal although its target is a
// continuous 0 to 1 knob, and ten steps of 0.1 cover that range.
constexpr PortSpec shift_reg_in[] = {
    {.name = "In", .signal = control},
    {.name = "Clock", .signal = logic},
    {.name = "Loop", .signal = logic, .retired = Retired{.rate = Rate::add(0.1f), .knob = 1}},
};

constexpr PortSpec eight_out[] = {
    {.name = "1", .signal = control}, {.name = "2", .signal = control},
    {.name = "3", .signal = control}, {.name = "4", .signal = control},
    {.name = "5", .signal = control}, {.name = "6", .signal = control},
    {.name = "7", .signal = control}, {.name = "8", .signal = control},
};

// Index 7 means a length of 8, the top of the list and equal to the number of ports in eight_out.
// Extending the list would allow lengths with no output of their own.
constexpr ParamSpec shift_reg_knobs[] = {
    choice("Length", numbered(1, 8), 7),
    knob("Loop", "", 0.0f, 1.0f, 0.0f),
};

// Four ports come before the numbered ones, so input n is at position n + 3: input 1 is at 4 and
// input 8 at 11. In is the one port here with a normal value, 10.
constexpr PortSpec switch_in[] = {
    {.name = "Clock", .signal = logic},  {.name = "Reset", .signal = logic},
    {.name = "Step", .signal = control}, {.name = "In", .signal = control, .normal = 10.0f},
    {.name = "1", .signal = control},    {.name = "2", .signal = control},
    {.name = "3", .signal = control},    {.name = "4", .signal = control},
    {.name = "5", .signal = control},    {.name = "6", .signal = control},
    {.name = "7", .signal = control},    {.name = "8", .signal = control},
};

// Out takes position 0, so output n is at position n, unlike in switch_in where the offset is 3.
constexpr PortSpec switch_out[] = {
    {.name = "Out", .signal = control}, {.name = "1", .signal = control},
    {.name = "2", .signal = control},   {.name = "3", .signal = control},
    {.name = "4", .signal = control},   {.name = "5", .signal = control},
    {.name = "6", .signal = control},   {.name = "7", .signal = control},
    {.name = "8", .signal = control},
};

constexpr std::string_view switch_modes[] = {"Up", "Down", "Pendulum", "Random"};

// Steps index 3 means 4 steps, half of the eight numbered ports on each side. Fade may be 0, which
// is also its default.
constexpr ParamSpec switch_knobs[] = {
    choice("Steps", numbered(1, 8), 3),
    choice("Mode", switch_modes, 0),
    knob("Fade", "s", 0.0f, 0.5f, 0.0f),
};

// Hold targets knob 5 of arp_knobs, an off and on choice. Ten steps of 0.1 add 1, which moves
// index 0 to index 1.
constexpr PortSpec arp_in[] = {
    {.name = "Clock", .signal = logic},
    {.name = "Reset", .signal = logic},
    {.name = "Hold", .signal = logic, .retired = Retired{.rate = Rate::add(0.1f), .knob = 5}},
};

constexpr PortSpec arp_out[] = {
    {.name = "V/Oct", .signal = control, .pitch = true},
    {.name = "Gate", .signal = logic},
    {.name = "Trig", .signal = logic},
    {.name = "Vel", .signal = control},
};

constexpr std::string_view arp_modes[] = {"Up", "Down", "Up-Down", "Down-Up", "Random", "Played"};

// Rate picks from the same divisions list as the Division knob of kel/Delay, but starts at index 7
// instead of 13. Reordering that list changes both defaults. Octaves index 0 means one octave.
constexpr ParamSpec arp_knobs[] = {
    choice("Mode", arp_modes, 0),        choice("Octaves", numbered(1, 4), 0),
    choice("Rate", divisions, 7),        knob("Gate", "", 0.05f, 1.0f, 0.5f),
    knob("Swing", "", 0.0f, 0.5f, 0.0f), choice("Hold", off_on, 0),
};

// In seq_knobs step n has its value at n - 1, its gate at n + 15 and its ratchet at n + 31, so
// step 5 uses 4, 20 and 36. The shared knobs follow at 48 to 52, Steps first and Width last.
// Adding a seventeenth step to a group would move all that comes after it.
constexpr Spec specs[] = {
    {.kind = "kel/Clock", .category = "seq", .outputs = clock_out, .params = clock_knobs},
    {.kind = "kel/Euclid",
     .category = "seq",
     .inputs = clock_reset_in,
     .outputs = euclid_out,
     .params = euclid_knobs},
    {.kind = "kel/Turing",
     .category = "random",
     .inputs = turing_in,
     .outputs = turing_out,
     .params = turing_knobs},
    {.kind = "kel/Seq",
     .category = "seq",
     .inputs = clock_reset_in,
     .outputs = seq_out,
     .params = seq_knobs},
    {.kind = "kel/ShiftReg",
     .category = "seq",
     .inputs = shift_reg_in,
     .outputs = eight_out,
     .params = shift_reg_knobs},
    {.kind = "kel/Switch",
     .category = "switch",
     .inputs = switch_in,
     .outputs = switch_out,
     .params = switch_knobs},
    {.kind = "kel/Arp",
     .category = "seq",
     .inputs = arp_in,
     .outputs = arp_out,
     .params = arp_knobs},
};

} // namespace

std::span<const Spec> rows_kel_seq() {
    return specs;
}

} // namespace rovivev::spec::rows
