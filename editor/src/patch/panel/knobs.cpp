// Knob rectangles of own, legacy and planned panels.

#include "kelplugin/editor/patch/ports.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace {

// Leaves out knobs beyond the spec and marks those that carry an input's jack.
std::vector<PanelKnob> finished(std::vector<PanelKnob> knobs, const rovivev::spec::Spec& spec,
                                std::span<const Place> inputs) {
    // Knobs are dropped first, so the jack marks are worked out only for those that stay. The
    // callers push each knob with false, and this is where the mark gets its value.
    std::erase_if(knobs, [&](const PanelKnob& k) { return k.param >= spec.params.size(); });
    for (PanelKnob& k : knobs)
        k.jack = std::any_of(inputs.begin(), inputs.end(), [&](const Place& p) {
            // The rectangles must match exactly, so an input's place has to be computed in the
            // same way as its knob's. Controls made of buttons never match.
            const Place::Control* c = p.control();
            return c && !c->buttons && c->rect == k.rect;
        });
    return knobs;
}

} // namespace

// Styles 5 and 6 are tall and narrow, the others square. An unknown style gets the 18 by 18
// default.
Point legacy_knob_size(std::uint8_t style) {
    switch (style) {
    case 1:
    case 4:
        return {22.0f, 22.0f};
    case 2:
        return {26.0f, 26.0f};
    case 5:
        return {11.0f, 60.0f};
    case 6:
        return {11.0f, 74.0f};
    default:
        return {18.0f, 18.0f};
    }
}

std::vector<PanelKnob> knobs_of(const rovivev::spec::Spec& spec, const own_panels::OwnPanel& own,
                                std::span<const Place> inputs) {
    std::vector<PanelKnob> knobs;
    for (const own_panels::Control& c : own.knobs) {
        if (c.kind != own_panels::ControlKind::knob && c.kind != own_panels::ControlKind::slider)
            continue;
        Rect r = c.rect;
        // Only a slider taller than it is wide keeps its rectangle. Anything else shrinks to a
        // centred square: 40 by 20 at the origin becomes 20 by 20 from (10, 0).
        bool upright = c.kind == own_panels::ControlKind::slider && r.height() > r.width();
        if (!upright) {
            float side = std::min(r.width(), r.height());
            Point m = r.center();
            r = {m.x - side / 2.0f, m.y - side / 2.0f, m.x + side / 2.0f, m.y + side / 2.0f};
        }
        knobs.push_back({r, c.param, false});
    }
    return finished(std::move(knobs), spec, inputs);
}

std::vector<PanelKnob> knobs_of(const rovivev::spec::Spec& spec, const panels::Panel& legacy,
                                std::span<const Place> inputs) {
    std::vector<PanelKnob> knobs;
    for (const panels::Item& item : legacy.items)
        if (const auto* k = std::get_if<panels::Knob>(&item)) {
            Point size = legacy_knob_size(k->size);
            float x = k->x, y = k->y;
            knobs.push_back({{x, y, x + size.x, y + size.y}, k->param, false});
        }
    return finished(std::move(knobs), spec, inputs);
}

std::vector<PanelKnob> knobs_of(const rovivev::spec::Spec& spec, const Plan& plan,
                                std::span<const Place> inputs) {
    // A one-row plan has no knob rectangles at all.
    if (plan.cells.one_row)
        return {};
    std::vector<PanelKnob> knobs;
    std::vector<PanelControl> shown = controls(spec);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].kind != PanelControl::Knob)
            continue;
        // The cell number counts all controls, not just knobs: a knob, another control and a knob
        // use cells 0 and 2. The parameter comes from the control's own index instead.
        knobs.push_back({knob_ring(plan.cells.cell(i)), shown[i].index, false});
    }
    return finished(std::move(knobs), spec, inputs);
}

} // namespace kelplugin::editor::patch
