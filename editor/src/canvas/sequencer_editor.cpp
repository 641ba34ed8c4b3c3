// The step sequencer edited on its face: bars drawn with the pointer, gates
// switched and ratchets stepped by clicks.

#include "sequencer_cells.hpp"
#include "special.hpp"

#include "kelplugin/editor/patch/knob_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::editor::canvas {

namespace {

gui::Id step_id(std::string_view what, std::uint32_t module, std::size_t s) {
    return gui::Id(what).with(std::uint64_t{module}).with(std::uint64_t{s});
}

std::string bar_tip(std::string_view name, std::optional<float> value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value.value_or(0.0f)));
    return std::string(name) + ": " + buf;
}

float gate_after_click(std::optional<float> value) {
    // A gate that is not a number reads as off, so the click opens it.
    if (value && (*value < 0.5f || std::isnan(*value)))
        return 1.0f;
    return 0.0f;
}

float ratchet_after_click(std::optional<float> value, bool back) {
    double r = std::round(static_cast<double>(value.value_or(0.0f)));
    if (!std::isfinite(r))
        r = 0.0;
    double n = std::fmod(r + (back ? 3.0 : 1.0), 4.0);
    if (n < 0.0)
        n += 4.0;
    return static_cast<float>(n);
}

} // namespace

void sequencer_editor(PanelControls& c) {
    Frame& f = c.f;
    const std::uint32_t id = c.panel.module->id;
    const std::uint64_t variation = f.view.shown_variation;
    const float z = f.zoom;
    auto value = [&](std::size_t k) { return f.patch.param(variation, id, k); };
    auto turn = [&](std::size_t k, float v) { f.edits.push_back({k, id, v}); };
    const bool shift = c.ui.input().modifiers.shift;
    bool drawing = false;

    for (std::size_t s = 0; s < sequencer_steps; ++s) {
        const StepCells cells = step_cells(c.panel.rect, z, s);

        const gui::Response bar =
            c.ui.interact(cells.bar, step_id("seq-bar", id, s), gui::Sense::click_and_drag());
        if (bar.hovered || bar.pressed || bar.dragged)
            c.ui.ctx().set_cursor(gui::CursorIcon::resize_vertical);
        if (step_level(s) < c.spec.params.size()) {
            const auto& param = c.spec.params[step_level(s)];
            bar.on_hover_text(bar_tip(param.name, value(step_level(s))));
            patch::macro_menu(bar, id, step_level(s), param, f.patch, variation, f.actions);
        }
        c.control_hover |= bar.hovered || bar.dragged;
        drawing |= bar.pressed || bar.dragged;

        const gui::Response gate =
            c.ui.interact(cells.gate, step_id("seq-gate", id, s), gui::Sense::click_only());
        const gui::Response ratchet =
            c.ui.interact(cells.ratchet, step_id("seq-ratchet", id, s), gui::Sense::click_only());
        if (gate.hovered || ratchet.hovered)
            c.ui.ctx().set_cursor(gui::CursorIcon::pointing_hand);
        if (gate.clicked)
            turn(step_gate(s), gate_after_click(value(step_gate(s))));
        if (ratchet.clicked)
            turn(step_ratchet(s), ratchet_after_click(value(step_ratchet(s)), shift));
        c.control_hover |= gate.hovered || ratchet.hovered;
    }

    // The held pointer draws wherever it is, also beside or above the bars,
    // and again in every frame, so a sweep leaves a curve over the steps.
    const gui::PointerState& pointer = c.ui.input().pointer;
    if (!drawing || !pointer.pos)
        return;
    // What this frame's turns set so far: a step drawn twice in one frame
    // compares with its newer value.
    std::array<std::optional<float>, sequencer_steps> drawn{};
    auto draw = [&](std::size_t s, float v) {
        const std::optional<float> now = drawn[s] ? drawn[s] : value(step_level(s));
        if (!now || *now != v) {
            turn(step_level(s), v);
            drawn[s] = v;
        }
    };
    // Each stretch of the pointer's path this frame: the steps it crosses
    // take the stroke's height over their bars, the step it ends on the
    // pointer's own, however many moves came in one frame.
    const std::vector<gui::Vec2>& path = pointer.path;
    if (path.size() < 2) {
        draw(step_at(c.panel.rect, z, pointer.pos->x), level_at(c.panel.rect, z, pointer.pos->y));
        return;
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        const gui::Vec2 a = path[i - 1];
        const gui::Vec2 b = path[i];
        const std::size_t from = step_at(c.panel.rect, z, a.x);
        const std::size_t to = step_at(c.panel.rect, z, b.x);
        for (std::size_t s = from; s != to;) {
            s = to > from ? s + 1 : s - 1;
            if (s == to)
                break;
            const float x = step_cells(c.panel.rect, z, s).bar.center().x;
            const float t = std::clamp((x - a.x) / (b.x - a.x), 0.0f, 1.0f);
            draw(s, level_at(c.panel.rect, z, a.y + (b.y - a.y) * t));
        }
        draw(to, level_at(c.panel.rect, z, b.y));
    }
}

} // namespace kelplugin::editor::canvas
