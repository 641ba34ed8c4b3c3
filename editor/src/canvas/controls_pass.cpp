// The controls pass of one area: culling, dispatch by the kind of panel, the
// special kinds, the titles, and once per area the arrange editor, the
// modules folder re-read and the rename field.

#include "controls_pass.hpp"

#include "kelplugin/editor/canvas/offered.hpp"
#include "kelplugin/editor/panels.hpp"
#include "kelplugin/editor/patch/library.hpp"
#include "kelplugin/editor/patch/panel_controls.hpp"

namespace kelplugin::editor::canvas {

namespace {

// Touching edges count as visible.
bool outside(gui::Rect panel, gui::Rect clip) {
    return clip.max.y < panel.min.y || clip.max.x < panel.min.x || panel.max.x < clip.min.x ||
           panel.max.y < clip.min.y;
}

bool table_kind(std::string_view kind) {
    return kind == "kel/Wavetable" || kind == "kel/Sampler" || kind == "kel/Grains";
}

// A panel whose module has no spec gets no controls at all. The spec is passed on by reference, so
// the calls below can rely on it.
void panel_pass(Frame& f, gui::Ui& ui, const PlacedPanel& panel, PassState& s, bool& hover) {
    const rovivev::patch::ModuleInst& m = *panel.module;
    const rovivev::spec::Spec* spec = f.patch.spec_of(m);
    if (spec == nullptr)
        return;
    gui::Ui inner = ui.child(panel.rect);
    PanelControls c{f, inner, panel, *spec, hover};
    const panels::Panel* legacy = m.type_id ? panels::panel(*m.type_id) : nullptr;
    // Just one of the three branches supplies the main controls, and a panel its module draws
    // itself takes precedence over a legacy one.
    if (panel.ports.own) {
        own_controls(c);
    } else if (legacy != nullptr) {
        patch::panel_controls(inner, m.id, *spec, *legacy, f.patch, f.variation,
                              {panel.rect.min, f.zoom, f.view.lights.get()}, f.edits, f.actions,
                              hover);
    } else {
        if (spec->kind == "kel/Seq")
            sequencer_editor(c);
        jack_labels(inner, panel, *spec, f.zoom);
        if (panel.ports.plan)
            plan_controls(c);
    }
    // Formula fields and table pictures depend on the kind alone, so they are added whichever
    // branch ran above.
    if (spec->kind == "kel/Expr")
        formula_field(c);
    else if (table_kind(spec->kind))
        table_pictures(c);
    title_widgets(c, s);
}

} // namespace

// The default is read even when the variation has a value, because value_or evaluates its argument
// first. The index must therefore lie within spec.params.
float param_value(const Frame& f, std::uint32_t module, const rovivev::spec::Spec& spec,
                  std::uint64_t index) {
    return f.patch.param(f.variation, module, index).value_or(spec.params[index].default_);
}

bool controls_pass(Frame& f, gui::Ui& ui, const gui::Response& canvas,
                   std::span<const TitleRect> titles) {
    // The folder goes in as a span over the state's files, not as a copy.
    PassState s{titles, canvas, f.state().folder, &f.patch, patch::compiled()};
    bool hover = false;
    const gui::Rect clip = ui.clip_rect();
    const ArrangeFrame arranging = arrange_input(f, ui, hover);
    for (const PlacedPanel& panel : f.panels)
        if (!outside(panel.rect, clip))
            panel_pass(f, ui, panel, s, hover);
    arrange_paint(f, ui, arranging);
    // Waits until the panels are done because s.folder still views the old files; replacing them
    // inside the loop would leave later panels with a dangling span. Several requests in one frame
    // also cost a single read.
    if (s.reread)
        f.state().folder = patch::read_library();
    rename_field(f, ui, hover);
    return hover;
}

} // namespace kelplugin::editor::canvas
