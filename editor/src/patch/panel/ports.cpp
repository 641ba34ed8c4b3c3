// Jack places of a placed module from its own, legacy or planned panel.

#include "kelplugin/editor/patch/ports.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace {

using rovivev::spec::PortSpec;
using rovivev::spec::Spec;

std::vector<Port> ports_of(std::span<const PortSpec> specs) {
    std::vector<Port> out;
    for (const PortSpec& p : specs)
        out.push_back({std::string(p.name), p.signal});
    return out;
}

// Counts from 1, so a stem of "in" and a count of 2 give "in 1" and "in 2"; a count of 0 gives an
// empty list.
std::vector<Port> numbered(std::string_view stem, std::uint64_t count) {
    std::vector<Port> out;
    for (std::uint64_t i = 1; i <= count; ++i)
        out.push_back({std::string(stem) + " " + std::to_string(i), unknown_signal});
    return out;
}

// With no spec to read, only the port counts are known from the patch. The ports get numbered
// names and an unknown signal, and the knobs are left unset.
void without_spec(Ports& out, const rovivev::patch::Patch& patch,
                  const rovivev::patch::ModuleInst& module) {
    auto [ins, outs] = patch.port_counts(module);
    Plan p = plain_plan(ins, outs);
    out.inputs = numbered("in", ins);
    out.outputs = numbered("out", outs);
    // The places are copied out before the plan itself is moved into the result.
    out.input_places = p.inputs;
    out.output_places = p.outputs;
    out.plan = std::move(p);
}

// Returns exactly one place per port of the spec, whatever the panel lists. Surplus jacks are
// ignored, and a port whose jack is missing or not placed keeps an empty place, so indexes still
// match the spec.
std::vector<Place> jack_places(const std::vector<own_panels::Jack>& jacks, std::size_t count) {
    std::vector<Place> out(count);
    for (std::size_t i = 0; i < count && i < jacks.size(); ++i)
        if (jacks[i].placed)
            out[i].where = Place::At{jacks[i].x, jacks[i].y};
    return out;
}

void on_own_panel(Ports& out, const Spec& spec, std::shared_ptr<const own_panels::OwnPanel> own) {
    out.input_places = jack_places(own->inputs, spec.inputs.size());
    // Retired and hidden inputs lose their place even where the panel draws a jack for them.
    for (std::size_t i = 0; i < spec.inputs.size() && i < own->inputs.size(); ++i)
        if (spec.inputs[i].retired || spec.inputs[i].hidden)
            out.input_places[i] = Place{};
    out.output_places = jack_places(own->outputs, spec.outputs.size());
    // knobs_of reads the input places and the panel, so it runs after the places are final and
    // before the panel is moved away.
    out.knobs = knobs_of(spec, *own, out.input_places);
    out.own = std::move(own);
}

// Shifts the item's position by 6.5 both ways: a jack item at (10, 20) gives the place (16.5,
// 26.5). A port without an item gets the place of one at (0, 0).
Place legacy_jack(const panels::Panel& legacy, std::size_t index, bool input) {
    for (const panels::Item& item : legacy.items)
        if (const auto* j = std::get_if<panels::Jack>(&item))
            if (j->index == index && (j->input != 0) == input)
                return {Place::At{j->x + 6.5f, j->y + 6.5f}};
    return {Place::At{6.5f, 6.5f}};
}

// Takes the first knob item that shows the parameter, and never marks the place as buttons.
std::optional<Place> on_legacy_knob(const panels::Panel& legacy, std::uint8_t param) {
    for (const panels::Item& item : legacy.items)
        if (const auto* k = std::get_if<panels::Knob>(&item))
            if (k->param == param) {
                Point size = legacy_knob_size(k->size);
                float x = k->x, y = k->y;
                return Place{Place::Control{false, {x, y, x + size.x, y + size.y}}};
            }
    return std::nullopt;
}

void on_legacy_panel(Ports& out, const Spec& spec, const panels::Panel& legacy) {
    for (std::size_t i = 0; i < spec.inputs.size(); ++i) {
        // An input tied to a knob sits on that knob if the panel has it. Otherwise it is looked up
        // as an ordinary jack.
        std::optional<Place> on_knob;
        if (spec.inputs[i].knob)
            on_knob = on_legacy_knob(legacy, *spec.inputs[i].knob);
        out.input_places.push_back(on_knob ? *on_knob : legacy_jack(legacy, i, true));
    }
    for (std::size_t i = 0; i < spec.outputs.size(); ++i)
        out.output_places.push_back(legacy_jack(legacy, i, false));
    out.knobs = knobs_of(spec, legacy, out.input_places);
}

} // namespace

// The first source that applies wins: plain numbered ports without a spec, then the kind's own
// panel, then the legacy panel of its type id, and last a planned panel, which a composite's
// definition may rearrange.
Ports ports(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& module) {
    Ports out;
    const Spec* spec = patch.spec_of(module);
    if (spec == nullptr) {
        without_spec(out, patch, module);
        return out;
    }
    out.inputs = ports_of(spec->inputs);
    out.outputs = ports_of(spec->outputs);
    if (auto own = own_panel(module.kind)) {
        on_own_panel(out, *spec, std::move(own));
        return out;
    }
    if (module.type_id)
        if (const panels::Panel* legacy = panels::panel(*module.type_id)) {
            on_legacy_panel(out, *spec, *legacy);
            return out;
        }
    Plan p = plan_of(patch.composites, module, *spec);
    // Places and knobs are taken from the plan while it is still whole; the move into the result
    // comes last.
    out.input_places = p.inputs;
    out.output_places = p.outputs;
    out.knobs = knobs_of(*spec, p, out.input_places);
    out.plan = std::move(p);
    return out;
}

} // namespace kelplugin::editor::patch
