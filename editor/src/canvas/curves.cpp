// The cable curves of an area.

#include "kelplugin/editor/canvas/geometry.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

using rovivev::patch::CableSpec;
using rovivev::patch::Patch;
namespace theme = kelvane_ui::theme;

// The sag is a fixed part plus a fifth of the distance, with that second part capped. At zoom 1,
// ends 100 pixels apart give 30, and from 200 pixels on it stays at 50.
float sag(gui::Vec2 a, gui::Vec2 b, float zoom) {
    return 10.0f * zoom + std::min(0.2f * (b - a).length(), 40.0f * zoom);
}

// The two inner points hang straight below the ends by the same sag, so the cable leaves both
// jacks downwards.
std::array<gui::Vec2, 4> curve_between(gui::Vec2 a, gui::Vec2 b, float zoom) {
    const gui::Vec2 down{0.0f, sag(a, b, zoom)};
    return {a, a + down, b + down, b};
}

gui::Vec2 curve_at(const std::array<gui::Vec2, 4>& p, float t) {
    const float u = 1.0f - t;
    return p[0] * (u * u * u) + p[1] * (3.0f * u * u * t) + p[2] * (3.0f * u * t * t) +
           p[3] * (t * t * t);
}

Color32 signal_color(std::uint8_t signal) {
    if (signal < patch::unknown_signal)
        return theme::cable(signal);
    return theme::color(theme::Role::muted);
}

// Reads the module's spec, so it needs no placed panel. A missing module, spec or port gives
// unknown_signal rather than an error.
std::uint8_t signal_of(const Patch& patch, std::uint32_t module, bool input, std::uint64_t port) {
    const rovivev::patch::ModuleInst* m = patch.find(module);
    if (m == nullptr)
        return patch::unknown_signal;
    const rovivev::spec::Spec* spec = patch.spec_of(*m);
    if (spec == nullptr)
        return patch::unknown_signal;
    const auto& ports = input ? spec->inputs : spec->outputs;
    return port < ports.size() ? ports[port].signal : patch::unknown_signal;
}

namespace {

std::uint8_t panel_signal(const PlacedPanel& panel, bool input, std::uint64_t port) {
    const auto& ports = input ? panel.ports.inputs : panel.ports.outputs;
    return port < ports.size() ? ports[port].signal : patch::unknown_signal;
}

// Gives no curve when either module has no panel among those passed in, or when the cable names a
// port or knob its panel doesn't have.
std::optional<CableCurve> curve_of(const CableSpec& c, std::uint64_t index,
                                   std::span<const PlacedPanel> panels, float zoom) {
    const PlacedPanel* from = panel_of(panels, c.from);
    const PlacedPanel* to = panel_of(panels, c.to);
    if (from == nullptr || to == nullptr)
        return std::nullopt;
    // The port number comes from the patch and may exceed what the panel shows, so it is checked
    // before jack_spot is asked for the position.
    const auto& sources = c.from_input ? from->ports.inputs : from->ports.outputs;
    if (c.from_port >= sources.size())
        return std::nullopt;
    const gui::Vec2 s = jack_spot(*from, zoom, c.from_input, c.from_port).centre;
    gui::Vec2 e;
    if (c.to_param) {
        const auto& knobs = to->ports.knobs;
        // to_param holds a parameter number, not a position in the knob list, hence the search.
        auto k = std::find_if(knobs.begin(), knobs.end(),
                              [&](const patch::PanelKnob& k) { return k.param == *c.to_param; });
        if (k == knobs.end())
            return std::nullopt;
        e = ring_point(*to, k->rect, zoom);
    } else {
        if (c.to_port >= to->ports.inputs.size())
            return std::nullopt;
        e = jack_spot(*to, zoom, true, c.to_port).centre;
    }
    // The cable's own colour wins if it is below 7; otherwise the source jack's signal decides.
    Color32 color = c.color && *c.color < 7
                        ? theme::cable(*c.color)
                        : signal_color(panel_signal(*from, c.from_input, c.from_port));
    return CableCurve{curve_between(s, e, zoom), index, color};
}

} // namespace

// Each curve keeps its cable's position in the patch, since skipped cables make the two lists
// differ in length.
std::vector<CableCurve> cable_curves(const Patch& patch, std::span<const PlacedPanel> panels,
                                     float zoom) {
    std::vector<CableCurve> out;
    out.reserve(patch.cables.size());
    for (std::uint64_t i = 0; i < patch.cables.size(); ++i)
        if (auto c = curve_of(patch.cables[i], i, panels, zoom))
            out.push_back(*c);
    return out;
}

} // namespace kelplugin::editor::canvas
