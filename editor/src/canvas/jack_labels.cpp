// The names of a planned panel's free jacks, all at one size: beside a jack
// in the title bar, above any other.

#include "controls_pass.hpp"

#include "kelplugin/editor/patch/buttons.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace {

// One jack's name with the space it may take. The position stays in panel units and is scaled only
// when drawn, while the room is already in screen pixels. The name is a view that owns no text.
struct Label {
    std::string_view name;
    patch::Place::At at;
    float room = 0.0f;
};

void collect(std::vector<Label>& out, std::span<const patch::Place> places,
             std::span<const rovivev::spec::PortSpec> ports, float zoom) {
    // Stops at the shorter list, so a plan and a spec of different lengths are never read past
    // their ends. Places without a jack position of their own get no label.
    for (std::size_t i = 0; i < places.size() && i < ports.size(); ++i)
        if (const patch::Place::At* at = places[i].at())
            out.push_back({ports[i].name, *at, (patch::jack_width(ports[i].name) - 1.0f) * zoom});
}

} // namespace

void jack_labels(gui::Ui& ui, const PlacedPanel& panel, const rovivev::spec::Spec& spec,
                 float zoom) {
    if (zoom < patch::label_zoom || !panel.ports.plan)
        return;
    std::vector<Label> labels;
    collect(labels, panel.ports.plan->inputs, spec.inputs, zoom);
    collect(labels, panel.ports.plan->outputs, spec.outputs, zoom);
    // The smallest size that any name needs becomes the size of all. At zoom 2 the start is 15,
    // and a single name that fits only at 12 brings every label down to 12.
    float size = 7.5f * zoom;
    for (const Label& l : labels)
        size = std::min(size,
                        kelvane_ui::widgets::fitting(ui, l.name, 7.5f * zoom, l.room, 0.7f).size);
    const gui::FontId font = gui::FontId::proportional(size);
    const gui::Painter painter = ui.painter();
    const Color32 colour = kelvane_ui::theme::color(kelvane_ui::theme::Role::label);
    const gui::Vec2 o = panel.rect.min;
    for (const Label& l : labels) {
        const std::string text = kelvane_ui::widgets::fit(ui, l.name, font, l.room);
        // The test is in panel units, so zoom does not change which side a name takes. A jack at x
        // 20, y 10 at zoom 2 gets text ending 27 pixels from the panel's left edge.
        if (l.at.y < 17.0f)
            painter.text({(l.at.x - 6.5f) * zoom + o.x, l.at.y * zoom + o.y},
                         gui::Align2::right_center(), text, font, colour);
        else
            painter.text({l.at.x * zoom + o.x, (l.at.y - 11.5f) * zoom + o.y},
                         gui::Align2::center_center(), text, font, colour);
    }
}

} // namespace kelplugin::editor::canvas
