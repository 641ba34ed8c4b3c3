// Legacy clocks and sequencers. Ports are logic unless they carry values. The
// sixteen "Step" and "Event" knobs of a sequencer are indexed by their step.

#include "spec_rows/legacy_knobs.hpp"
#include "spec_rows/rows.hpp"

#include <array>
#include <cstddef>

namespace rovivev::spec::rows {

namespace {

using legacy_knobs::knob;
using legacy_knobs::selector;

// Fixes the layout of the step-based parameter lists. Changing it moves the event block and the
// controls after it, and the Length selectors, whose top setting is 15, would have to change too.
constexpr std::size_t steps = 16;

constexpr PortSpec clk = {.name = "Clk", .signal = logic};
// No normal value is given, unlike the Rst of the random generators, so an unpatched input takes
// PortSpec's default.
constexpr PortSpec rst = {.name = "Rst", .signal = logic};

// The generator makes its own clock, so reset is the only input.
constexpr PortSpec clk_gen_in[] = {rst};
constexpr PortSpec clk_gen_out[] = {
    {.name = "Clk96", .signal = logic},
    {.name = "Clk16", .signal = logic},
    {.name = "Sync", .signal = logic},
    {.name = "Active", .signal = logic},
};
// Sync is the name of a knob here and of an output in clk_gen_out, so a name is unique only within
// its own list. The Sync selector has six settings, 0 to 5, and starts at 2.
constexpr ParamSpec clk_gen_params[] = {
    knob("Tempo", 64, "BPM"), selector("On", 1, 1), selector("Source", 1, 0),
    selector("Sync", 5, 2),   knob("Swing", 0),
};

constexpr PortSpec clk_div_in[] = {clk, rst};
constexpr PortSpec clk_div_out[] = {{.name = "Out", .signal = logic}};
constexpr ParamSpec clk_div_params[] = {knob("Divider", 0)};
// Two settings, 0 and 1, starting at 0.
constexpr ModeSpec clk_div_modes[] = {{.name = "Type", .count = 2, .default_ = 0}};

// Sixteen value knobs, sixteen events, then the controls after them.
template <std::size_t N>
constexpr std::array<ParamSpec, 2 * steps + N> step_knobs(ParamSpec step, ParamSpec event,
                                                          const ParamSpec (&tail)[N]) {
    // Holds 2 * 16 + N entries. N is deduced from the tail array, so six trailing controls give 38
    // entries with no count to keep in step by hand.
    std::array<ParamSpec, 2 * steps + N> p{};
    // One pass fills both blocks: step i goes to index i and its event to 16 + i, so the fifth
    // step (i = 4) uses entries 4 and 20. All sixteen copies in a block are identical, name
    // included, so a knob can be told apart by its index but not by its name.
    for (std::size_t i = 0; i < steps; ++i) {
        p[i] = step;
        p[steps + i] = event;
    }
    // The trailing controls start at index 32 in the order given, so together the two loops write
    // each entry exactly once.
    for (std::size_t i = 0; i < N; ++i)
        p[2 * steps + i] = tail[i];
    return p;
}

// A two-way button, off by default. It serves as the second block of each sequencer, and as the
// first block too in seqEvent.
constexpr ParamSpec event = selector("Event", 1, 0);

// Shared by seqLev and seqVal. ValIn carries a value and is the one control input among logic
// ports.
constexpr PortSpec seq_level_in[] = {
    clk,
    rst,
    {.name = "Loop", .signal = logic},
    {.name = "Park", .signal = logic},
    {.name = "ValIn", .signal = control},
    {.name = "TrigIn", .signal = logic},
};
constexpr PortSpec seq_level_out[] = {
    {.name = "Link", .signal = logic},
    {.name = "Val", .signal = control},
    {.name = "Trig", .signal = logic},
};
// "seqLev" and "seqVal" differ only in the default polarity.
constexpr ParamSpec seq_lev_tail[] = {
    selector("Cycles", 1, 1), selector("Length", 15, 15), selector("Pol", 1, 1),
    selector("Pulse", 1, 0),  selector("Random", 1, 0),   selector("Clear", 1, 0),
};
// Must list the same controls in the same order as seq_lev_tail: Cycles lands at 32, Length at 33
// and Pol at 34. Length 15 is both the top and the starting setting, matching the index of the
// last step.
constexpr ParamSpec seq_val_tail[] = {
    selector("Cycles", 1, 1), selector("Length", 15, 15), selector("Pol", 1, 0),
    selector("Pulse", 1, 0),  selector("Random", 1, 0),   selector("Clear", 1, 0),
};
// Evaluated at compile time, giving 38 entries: sixteen steps that start at 0, sixteen events and
// six controls.
constexpr auto seq_lev_params = step_knobs(knob("Step", 0), event, seq_lev_tail);
constexpr auto seq_val_params = step_knobs(knob("Step", 0), event, seq_val_tail);

// Begins with the same four ports as the level sequencers, then adds RecVal and Rec at the end, so
// the first six positions line up with seq_level_in.
constexpr PortSpec seq_note_in[] = {
    clk,
    rst,
    {.name = "Loop", .signal = logic},
    {.name = "Park", .signal = logic},
    {.name = "NoteIn", .signal = control},
    {.name = "TrigIn", .signal = logic},
    {.name = "RecVal", .signal = control},
    {.name = "Rec", .signal = logic},
};
// Note is the one output in this table marked as pitch, which sets it apart from the plain control
// value Val of seqLev and seqVal.
constexpr PortSpec seq_note_out[] = {
    {.name = "Link", .signal = logic},
    {.name = "Note", .signal = control, .pitch = true},
    {.name = "Trig", .signal = logic},
};
// Five controls instead of six, since there is no polarity. The entry at 34 is TG here, not Pol,
// so control indices can't be shared between the sequencers.
constexpr ParamSpec seq_note_tail[] = {
    selector("Cycles", 1, 1), selector("Length", 15, 15), selector("TG", 1, 0),
    selector("Rnd", 1, 0),    selector("Clr", 1, 0),
};
// Steps start at 64 instead of 0, so an untouched sequence sits at the middle of the knob's
// travel.
constexpr auto seq_note_params = step_knobs(knob("Step", 64), event, seq_note_tail);

// Both trigger inputs are logic and there is no value input, because this sequencer plays two
// event tracks.
constexpr PortSpec seq_event_in[] = {
    clk,
    rst,
    {.name = "Loop", .signal = logic},
    {.name = "Park", .signal = logic},
    {.name = "Trig1In", .signal = logic},
    {.name = "Trig2In", .signal = logic},
};
constexpr PortSpec seq_event_out[] = {
    {.name = "Link", .signal = logic},
    {.name = "Trig1", .signal = logic},
    {.name = "Trig2", .signal = logic},
};
// These follow 32 event buttons, so they take entries 32 to 35. As both blocks use the same
// button, the tracks differ by index alone: step 3 of track 1 is entry 2 and of track 2 entry 18.
constexpr ParamSpec seq_event_tail[] = {
    selector("Cycles", 1, 1),
    selector("Length", 15, 15),
    selector("PulseUp", 1, 0),
    selector("PulseLo", 1, 0),
};
// Track 1 events, then track 2 events.
constexpr auto seq_event_params = step_knobs(event, event, seq_event_tail);

// There is no clock, reset, loop or park input here; the position comes from the Ctr control
// signal.
constexpr PortSpec seq_ctr_in[] = {
    {.name = "Ctr", .signal = control},
    {.name = "ValIn", .signal = control},
    {.name = "TrigIn", .signal = logic},
};
constexpr PortSpec seq_ctr_out[] = {
    {.name = "Val", .signal = control},
    {.name = "Trig", .signal = logic},
};
// Without a clock there are no Cycles or Length controls, so Pulse moves up to 32 and Pol to 33,
// where the other sequencers have Cycles and Length. XFade has four settings, 0 to 3.
constexpr ParamSpec seq_ctr_tail[] = {
    selector("Pulse", 1, 0),  selector("Pol", 1, 0),   selector("XFade", 3, 0),
    selector("Random", 1, 0), selector("Clear", 1, 0),
};
constexpr auto seq_ctr_params = step_knobs(knob("Step", 0), event, seq_ctr_tail);

constexpr Spec specs[] = {
    {.kind = "ClkGen",
     .category = "seq",
     .inputs = clk_gen_in,
     .outputs = clk_gen_out,
     .params = clk_gen_params,
     .legacy = true,
     .legacy_type = 68},
    {.kind = "seqLev",
     .category = "seq",
     .inputs = seq_level_in,
     .outputs = seq_level_out,
     .params = seq_lev_params,
     .legacy = true,
     .legacy_type = 146},
    {.kind = "seqVal",
     .category = "seq",
     .inputs = seq_level_in,
     .outputs = seq_level_out,
     .params = seq_val_params,
     .legacy = true,
     .legacy_type = 145},
    {.kind = "seqEvent",
     .category = "seq",
     .inputs = seq_event_in,
     .outputs = seq_event_out,
     .params = seq_event_params,
     .legacy = true,
     .legacy_type = 144},
    {.kind = "ClkDiv",
     .category = "seq",
     .inputs = clk_div_in,
     .outputs = clk_div_out,
     .params = clk_div_params,
     .modes = clk_div_modes,
     .legacy = true,
     .legacy_type = 69},
    {.kind = "seqNote",
     .category = "seq",
     .inputs = seq_note_in,
     .outputs = seq_note_out,
     .params = seq_note_params,
     .legacy = true,
     .legacy_type = 121},
    {.kind = "seqCtr",
     .category = "seq",
     .inputs = seq_ctr_in,
     .outputs = seq_ctr_out,
     .params = seq_ctr_params,
     .legacy = true,
     .legacy_type = 154},
};

} // namespace

// The table is built at compile time, so the call does no work beyond making a view, which remains
// valid throughout the program.
std::span<const Spec> rows_legacy_seq() {
    return specs;
}

} // namespace rovivev::spec::rows
