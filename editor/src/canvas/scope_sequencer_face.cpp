// The live displays of the scope and the step sequencer: two traces from the
// engine's lights, and the step bars, gates and ratchets from the knobs.

#include "sequencer_cells.hpp"
#include "special.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
using theme::Role;

namespace {

// Also the offset of the second trace: the first reads lights 0 to 95, the second 96 to 191. The
// divisor 95 in `trace` is this count less one and has to change with it.
constexpr std::size_t trace_points = 96;

// One trace: the lights from `first` on that are there and are numbers.
void trace(const PanelFace& p, std::size_t first, gui::Vec2 left_middle, float width, float reach,
           float line, Color32 color) {
    std::array<gui::Vec2, trace_points> points;
    std::size_t n = 0;
    for (std::size_t k = 0; k < trace_points; ++k) {
        const std::optional<float> v = p.view.lights->find(p.panel.module->id, first + k);
        // A skipped light leaves no gap: the line joins its neighbours directly, and the later
        // points keep their own x because that comes from k, not n.
        if (!v || !std::isfinite(*v))
            continue;
        const float x = left_middle.x + static_cast<float>(k) * width / 95.0f;
        // The clamp keeps the line inside the well: at zoom 1 the reach is 30, so 1.05 gives 31.5
        // of the 32 between the middle and the edge.
        points[n++] = {x, left_middle.y - std::clamp(*v, -1.05f, 1.05f) * reach};
    }
    if (n >= 2)
        p.painter.polyline(std::span(points.data(), n), {line, color});
}

void scope(const PanelFace& p) {
    const float z = p.view.zoom;
    // Line widths stop shrinking below zoom 0.5, while the geometry goes on following the zoom.
    const float t = std::max(z, 0.5f);
    const gui::Vec2 o = face_origin(p.panel.rect, z);
    const float w = face_width(p.panel.rect, z);
    const float h = 64.0f * z;
    p.painter.rect_filled(gui::Rect::from_min_size(o, {w, h}), 2.0f, theme::color(Role::knob_well));
    const Color32 ring = theme::color(Role::ring);
    for (const auto& [at, width] : {std::pair{0.25f, 0.3f}, {0.5f, 0.6f}, {0.75f, 0.3f}}) {
        const float y = o.y + h * at;
        p.painter.line_segment({o.x, y}, {o.x + w, y}, {width * t, ring});
    }
    // The well and its grid are already painted, so a scope without lights shows an empty screen.
    if (p.view.lights == nullptr)
        return;
    const gui::Vec2 middle{o.x, o.y + h / 2.0f};
    const float reach = h / 2.0f - 2.0f * z;
    trace(p, 0, middle, w, reach, 1.3f * t, theme::color(Role::accent));
    trace(p, trace_points, middle, w, reach, 1.3f * t, theme::cable(1));
}

void sequencer(const PanelFace& p) {
    const float z = p.view.zoom;
    const std::uint32_t id = p.panel.module->id;
    // Values that are not finite count as missing, which lets each use below choose its own
    // fallback and keeps them out of the rounding and clamping.
    auto knob = [&](std::size_t k) -> std::optional<float> {
        const std::optional<float> v = p.view.patch.param(p.view.variation, id, k);
        return v && std::isfinite(*v) ? v : std::nullopt;
    };
    const std::optional<float> last = knob(steps_knob);
    // The knob holds the count less one: 7 gives 8 steps, a negative value gives 1, and a missing
    // one gives all 16.
    const float steps = last ? std::max(std::round(*last), 0.0f) + 1.0f : 16.0f;
    const Color32 well = theme::color(Role::knob_well);
    const Color32 accent = theme::color(Role::accent);
    for (std::size_t i = 0; i < sequencer_steps; ++i) {
        const StepCells cells = step_cells(p.panel.rect, z, i);
        const std::optional<float> light =
            p.view.lights != nullptr ? p.view.lights->find(id, i) : std::nullopt;
        const bool playing = light && *light >= 1.0f;
        // Steps past the count are still painted, only dimmed; with 8 steps, indices 8 to 15 get
        // the factor 0.35.
        const float f = static_cast<float>(i) < steps ? 1.0f : 0.35f;

        p.painter.rect_filled(cells.bar, 1.0f, well);
        const float v = std::clamp(knob(step_level(i)).value_or(0.0f), 0.0f, 1.0f);
        // The level grows up from the bar's bottom: 0.25 in a bar 40 tall fills the lowest 10.
        const gui::Rect level{{cells.bar.min.x, cells.bar.max.y - cells.bar.height() * v},
                              cells.bar.max};
        p.painter.rect_filled(level, 1.0f, scaled(playing ? accent : theme::accent_alpha(144), f));
        if (playing) {
            // The bar is expanded by the line's width first, so the frame lies around it and
            // doesn't cover the level.
            const float width = std::max(z, 0.6f);
            p.painter.rect_stroke(cells.bar.expand(width), 1.0f, {width, accent});
        }

        const std::optional<float> gate = knob(step_gate(i));
        const bool open = !gate || *gate >= 0.5f;
        p.painter.rect_filled(cells.gate, 2.0f,
                              scaled(open ? accent : theme::color(Role::ring), f));

        // A value of r paints r + 1 dots, so 0 still shows one and 3 shows four.
        const float r = std::clamp(std::round(knob(step_ratchet(i)).value_or(0.0f)), 0.0f, 3.0f);
        const float c = cells.ratchet.width();
        // The spacing is capped at a quarter of the cell, so four dots span at most three quarters
        // of it. Starting half the row's length left of the centre keeps any count centred: with r
        // = 3 and d = 3.5 the dots run from -5.25 to +5.25.
        const float d = std::min(3.5f * z, c / 4.0f);
        const float x = cells.ratchet.min.x + c / 2.0f - d * r / 2.0f;
        const Color32 dot = scaled(theme::color(Role::secondary), f);
        for (int k = 0; k <= static_cast<int>(r); ++k)
            p.painter.circle_filled({x + static_cast<float>(k) * d, cells.ratchet.center().y},
                                    std::max(1.2f * z, 0.8f), dot);
    }
}

} // namespace

void scope_sequencer_face(const PanelFace& p) {
    if (p.spec.kind == "kel/Scope")
        scope(p);
    else if (p.spec.kind == "kel/Seq")
        sequencer(p);
}

} // namespace kelplugin::editor::canvas
