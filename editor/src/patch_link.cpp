#include "kelplugin/editor/patch_link.hpp"

namespace kelplugin::editor {

PatchRequests show_patch_view(patch::PatchView& view, PatchLayout& layout, kelvane_ui::gui::Ui& ui,
                              kelvane_ui::gui::Rect rect, KelParams& params, Shared& shared) {
    // The editor keeps the area layout (it is saved with the settings); the
    // view works on its own copy for the frame and hands changes back.
    view.voice_share = layout.voice_share;
    view.voice_shown = layout.areas[0];
    view.fx_shown = layout.areas[1];
    if (layout.fit) {
        view.fit = patch::Fit::asked;
        layout.fit = false;
    }
    view.layout_changed = false;
    view.show(ui, rect, params, shared);

    PatchRequests out;
    if (view.pending_variation) {
        out.variation = static_cast<std::size_t>(*view.pending_variation);
        view.pending_variation.reset();
    }
    if (view.layout_changed || view.voice_share != layout.voice_share ||
        view.voice_shown != layout.areas[0] || view.fx_shown != layout.areas[1]) {
        layout.voice_share = view.voice_share;
        layout.areas = {view.voice_shown, view.fx_shown};
        out.layout_changed = true;
    }
    return out;
}

void follow(patch::PatchView& view, Shared& shared) {
    view.follow(shared);
}

void tick(patch::PatchView& view, KelParams& params, Shared& shared) {
    view.tick(params, shared);
}

bool prompt_open(const patch::PatchView& view) {
    return view.making.has_value();
}

} // namespace kelplugin::editor
