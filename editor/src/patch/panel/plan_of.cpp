// The panel of a composite module whose definition arranges it.

#include "kelplugin/editor/patch/ports.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

using rovivev::composite::Layout;

// Starts from the default plan and moves only what the definition's panel has a spot for, so a
// control or jack missing from the layout keeps its planned place. A module that is not a
// composite, or whose definition has no panel, gets the default plan unchanged.
Plan plan_of(std::span<const rovivev::composite::CompositeDef> composites,
             const rovivev::patch::ModuleInst& module, const rovivev::spec::Spec& spec) {
    Plan p = plan(spec);
    const rovivev::composite::CompositeDef* def = rovivev::composite::find(composites, module.kind);
    if (def == nullptr || !def->panel || !rovivev::composite::is_composite(module))
        return p;
    const Layout& layout = *def->panel;
    const std::vector<PanelControl> shown = controls(spec);

    // Cells follow the order of controls(spec), which is also the order plan(spec) laid them out
    // in, so index i means the same control in both.
    std::vector<Rect> cells;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const PanelControl& c = shown[i];
        // Modes and parameters are indexed separately, so the control's kind picks the list in
        // which its index is looked up.
        auto spot =
            Layout::at(c.kind == PanelControl::Mode ? layout.modes : layout.params, c.index);
        Rect planned = p.cells.cell(i);
        float x = spot ? spot->first : planned.left;
        float y = spot ? spot->second : planned.top;
        cells.push_back({x, y, x + cell_width(spec, c, 2.5f), y + control_pitch});
    }
    // From here on cell(k) returns these rectangles instead of working from columns, which is why
    // the inputs are moved afterwards.
    p.cells.placed = std::move(cells);
    p.cells.one_row = false;

    // Each input keeps the kind of place the default plan gave it: on a control, free-standing or
    // none. A retired or hidden input has none and gets none here.
    for (std::size_t i = 0; i < p.inputs.size(); ++i) {
        Place& place = p.inputs[i];
        if (place.control()) {
            // An input on a control follows the control to its new cell.
            const std::optional<std::uint8_t>& knob = spec.inputs[i].knob;
            auto on = std::find_if(shown.begin(), shown.end(), [&](const PanelControl& c) {
                return c.kind != PanelControl::Mode && knob && c.index == *knob;
            });
            if (on == shown.end())
                continue;
            Rect cell = p.cells.placed[static_cast<std::size_t>(on - shown.begin())];
            bool buttons = on->kind == PanelControl::Steps;
            place.where = Place::Control{buttons, buttons ? button_strip(cell) : knob_ring(cell)};
        } else if (place.at()) {
            if (auto spot = Layout::at(layout.inputs, i))
                place.where = Place::At{spot->first, spot->second};
        }
    }
    for (std::size_t i = 0; i < p.outputs.size(); ++i)
        if (p.outputs[i].at())
            if (auto spot = Layout::at(layout.outputs, i))
                p.outputs[i].where = Place::At{spot->first, spot->second};
    p.height = layout.height;
    return p;
}

} // namespace kelplugin::editor::patch
