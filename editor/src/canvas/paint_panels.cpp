// The panel bodies of an area.

#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/titles.hpp"
#include "own_panel.hpp"
#include "special.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "rovivev/g2types.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
namespace widgets = kelvane_ui::widgets;
using theme::Role;

// Paints the panel bodies that are in sight and hands back where their titles were drawn. Each
// panel takes one route through paint_one: a bare name plate, art of its own, a legacy panel, or
// the standard body with a title strip and, for some kinds, a special face. The first two return
// early, so the shared border, title fitting and title record apply just to the others. The title
// and colour scaling helpers here also serve the cable and jack painters.
std::string title(const rovivev::patch::ModuleInst& module) {
    return module.name.empty() ? std::string(patch::short_name(module.kind)) : module.name;
}

Color32 scaled(Color32 c, float f) {
    // Adding a half before truncating rounds to nearest, and the clamp keeps factors above 1 from
    // wrapping: 200 at 0.7 gives 140. Alpha is scaled along with the colour, so a factor below 1
    // also makes it more transparent.
    auto ch = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::trunc(v * f + 0.5f), 0.0f, 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

namespace {

// Strict comparisons: a panel that just touches the edge of the area is still painted.
bool outside(gui::Rect panel, gui::Rect area) {
    return area.max.y < panel.min.y || area.max.x < panel.min.x || panel.max.x < area.min.x ||
           panel.max.y < area.min.y;
}

// A module without a type number can't be a name plate, nor can one whose number has no known
// type.
bool name_plate(const rovivev::patch::ModuleInst& m) {
    if (!m.type_id)
        return false;
    auto t = rovivev::g2types::g2_type(*m.type_id);
    return t && t->row.is_label();
}

const panels::Panel* legacy_of(const rovivev::patch::ModuleInst& m) {
    return m.type_id ? panels::panel(*m.type_id) : nullptr;
}

void paint_one(gui::Ui& ui, const AreaView& view, const PlacedPanel& p,
               std::vector<TitleRect>& titles) {
    const float z = view.zoom;
    const gui::Rect r = p.rect;
    const rovivev::patch::ModuleInst& m = *p.module;
    const std::string text = title(m);
    // What this painter draws is cut at the panel's edge, so long titles and faces don't run over
    // a neighbour.
    const gui::Painter painter = ui.painter().with_clip_rect(r);
    if (name_plate(m)) {
        painter.text({r.min.x, (r.min.y + r.max.y) / 2.0f}, gui::Align2::left_center(), text,
                     gui::FontId::proportional(10.0f * z), theme::color(Role::label));
        // No title rectangle is recorded for a name plate.
        return;
    }
    const bool selected =
        view.focused == m.id ||
        std::find(view.selection.begin(), view.selection.end(), m.id) != view.selection.end();
    const auto* hovered_module = view.target.get<MenuTarget::Module>();
    const bool hovered = hovered_module != nullptr && hovered_module->id == m.id;
    const bool known = view.patch.spec_of(m) != nullptr;
    const panels::Panel* legacy = legacy_of(m);
    // Selection wins over hover when both apply.
    const gui::Stroke stroke = selected ? gui::Stroke{1.5f, theme::color(Role::accent)}
                               : hovered
                                   ? gui::Stroke{1.0f, theme::color(Role::button_hover_border)}
                                   : gui::Stroke{1.0f, theme::color(Role::module_border)};

    painter.rect_filled(r, 3.0f, theme::color(known ? Role::button_hover : Role::button));
    const own_panels::OwnPanel* own = p.ports.own.get();
    // The art painter receives the title list and the border stroke because this return skips the
    // steps below that would use them.
    if (own != nullptr && !own->stock) {
        paint_own_art({ui, painter, view, p, *own, stroke, selected, hovered}, titles);
        return;
    }
    if (legacy == nullptr) {
        // The title strip: rounded at the top only, so its lower half is square.
        const gui::Rect strip{r.min, {r.max.x, r.min.y + 17.0f * z}};
        painter.rect_filled(strip, 3.0f, theme::color(Role::panel_border));
        painter.rect_filled({{r.min.x, strip.min.y + strip.height() / 2.0f}, strip.max}, 0.0f,
                            theme::color(Role::panel_border));
    }
    painter.rect_stroke(r, 3.0f, stroke);

    const float w = r.width();
    const float size = (legacy != nullptr ? 9.0f : 10.0f) * z;
    // Legacy panels leave a fixed room, others the panel's width less a margin. A selected panel
    // gives up some of it in both cases.
    float room =
        legacy != nullptr ? (selected ? 60.0f : 90.0f) * z : w - (selected ? 28.0f : 12.0f) * z;
    const float end = p.ports.plan ? p.ports.plan->title_end : 255.0f;
    // The tightest limit wins. At zoom 1, width 100 and title_end 70 the limits are 88, 64 and 88,
    // so the title gets 64; selected they are 72, 49 and 88, so it gets 49. Without a plan the 255
    // above makes the middle limit wide.
    room = std::min({room, (end - 6.0f - (selected ? 15.0f : 0.0f)) * z, w - 12.0f * z});
    const widgets::Fitted fitted = widgets::fitting(ui, text, size, room, 0.7f);
    const gui::Vec2 at =
        legacy != nullptr ? r.min + gui::Vec2{3.0f, 1.0f} * z : r.min + gui::Vec2{6.0f, 2.5f} * z;
    const gui::Rect drawn = painter.text(at, gui::Align2::left_top(), fitted.text,
                                         gui::FontId::proportional(fitted.size),
                                         theme::color(known ? Role::text : Role::faint));
    // Records the rectangle the text really took, not the room it was offered.
    titles.push_back({m.id, drawn});

    if (legacy != nullptr) {
        // A legacy panel doesn't get a special face, even if its kind is one of those below.
        paint_legacy(painter, p, *legacy, z, view.lights);
    } else if (const rovivev::spec::Spec* spec = view.patch.spec_of(m)) {
        const PanelFace face{ui, painter, view, p, *spec};
        if (spec->kind == "kel/Scope" || spec->kind == "kel/Seq")
            scope_sequencer_face(face);
        else if (spec->kind == "kel/Wavetable" || spec->kind == "kel/Sampler" ||
                 spec->kind == "kel/Grains")
            table_face(face);
    }
    // Stock art adds to the standard body, so it must come after the body and its face.
    if (own != nullptr)
        paint_own_stock({ui, painter, view, p, *own, stroke, selected, hovered});
    if (!known)
        painter.text(r.min + gui::Vec2{6.0f, 27.0f} * z, gui::Align2::left_center(),
                     std::string(patch::short_name(m.kind)) + ": not played yet",
                     gui::FontId::proportional(9.0f * z), theme::color(Role::faint));
}

} // namespace

std::vector<TitleRect> paint_panels(gui::Ui& ui, const AreaView& view) {
    std::vector<TitleRect> titles;
    // Pruning goes by the whole patch rather than by the panels in sight, and happens before any
    // panel is painted.
    if (view.drawings != nullptr)
        view.drawings->prune(view.patch);
    for (const PlacedPanel& p : view.panels)
        if (!outside(p.rect, view.area))
            paint_one(ui, view, p, titles);
    return titles;
}

} // namespace kelplugin::editor::canvas
