// Which cables meet a jack, and the cables a drag makes.

#include "kelplugin/editor/canvas/geometry.hpp"

namespace kelplugin::editor::canvas {

using rovivev::patch::CableSpec;
using rovivev::patch::Destination;
using rovivev::patch::Patch;

// Returns positions in the cable list, in ascending order. A cable that both starts and ends at
// the jack is listed once.
std::vector<std::uint64_t> cables_at(std::span<const CableSpec> cables, const Jack& jack) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = 0; i < cables.size(); ++i) {
        const CableSpec& c = cables[i];
        // A cable can start at an input too, so the side has to match as well as the port number.
        const bool starts =
            c.from == jack.module && c.from_port == jack.port && c.from_input == jack.input;
        // A cable into a knob is left out because it ends at a parameter, not at an input jack.
        const bool ends =
            jack.input && !c.to_param && c.to == jack.module && c.to_port == jack.port;
        if (starts || ends)
            out.push_back(i);
    }
    return out;
}

std::vector<std::uint64_t> ending_in(const Patch& patch, std::uint32_t module, bool into_knob,
                                     std::uint64_t index) {
    return patch::cables_into(patch.cables, module, Destination{into_knob, index});
}

std::optional<std::uint64_t> last_cable_into(const Patch& patch, std::uint32_t module,
                                             std::uint64_t port) {
    auto into = ending_in(patch, module, false, port);
    if (into.empty())
        return std::nullopt;
    return into.back();
}

namespace {

// A new cable takes over the amount of one that already enters the same place, or gets 1 when
// there is none.
float amount_into(const Patch& patch, std::uint32_t module, bool knob, std::uint64_t index) {
    auto into = ending_in(patch, module, knob, index);
    return into.empty() ? 1.0f : patch.cables[into.back()].amount;
}

// An empty colour lets curve_of pick the colour from the source panel's signal.
std::optional<std::uint8_t> color_of(std::uint8_t signal) {
    if (signal >= patch::unknown_signal)
        return std::nullopt;
    return signal;
}

} // namespace

// The order of the jacks matters only between two inputs. Two outputs, or a jack with itself, make
// no cable.
std::optional<CableSpec> cable_between(const Patch& patch, const Jack& a, const Jack& b) {
    if (!a.input && !b.input)
        return std::nullopt;
    if (a == b)
        return std::nullopt;
    // Input onto input: the cable carries on what comes into the first.
    const bool both_inputs = a.input && b.input;
    // Dragging from input a to output b gives source b and destination a, so the cable runs from
    // output to input whichever end was pressed first. With two inputs, a stays the source.
    const Jack& source = both_inputs || !a.input ? a : b;
    const Jack& dest = both_inputs || !a.input ? b : a;
    CableSpec c;
    c.from = source.module;
    c.from_port = source.port;
    c.to = dest.module;
    c.to_port = dest.port;
    c.from_input = both_inputs;
    c.color = color_of(signal_of(patch, source.module, source.input, source.port));
    c.amount = amount_into(patch, dest.module, false, dest.port);
    return c;
}

// The source may be an input as well as an output; from_input records which, and the signal is
// looked up on that same side.
CableSpec cable_into_knob(const Patch& patch, const Jack& from, std::uint32_t module,
                          std::uint64_t knob) {
    CableSpec c = CableSpec::to_knob(from.module, from.port, module, knob,
                                     amount_into(patch, module, true, knob));
    c.from_input = from.input;
    c.color = color_of(signal_of(patch, from.module, from.input, from.port));
    return c;
}

} // namespace kelplugin::editor::canvas
