/*
 * Brings the patch view up to date by copying in the published patch whenever its generation
 * differs from the one last seen.
 */
#include "kelplugin/editor/patch_link.hpp"

namespace kelplugin::editor {

PatchRequests show_patch_view(patch::PatchView&, PatchLayout&, kelvane_ui::gui::Ui&,
                              kelvane_ui::gui::Rect, KelParams&, Shared&) {
    // The patch canvas draws here once the view has its frame step.
    return {};
}

void follow(patch::PatchView& view, Shared& shared) {
    // Held through the copy, so generation and patch belong together. A publication without a
    // patch clears the view's.
    std::lock_guard guard(shared.published.lock);
    const Shared::Published& p = shared.published.value;
    if (p.generation == view.published_seen)
        return;
    view.published_seen = p.generation;
    if (p.patch)
        view.patch = *p.patch;
    else
        view.patch.reset();
}

void tick(patch::PatchView&, KelParams&, Shared&) {}

bool prompt_open(const patch::PatchView&) {
    return false;
}

} // namespace kelplugin::editor
