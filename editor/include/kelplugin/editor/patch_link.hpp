#pragma once

// Where the top frame meets the patch view: its frame step, following the
// published patch and its per-frame tick, and the area layout the editor keeps
// for it.

#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/params.hpp"
#include "kelvane_ui/gui/context.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace kelplugin::editor {

// The voice and effects areas shown and the voice area's share of the room.
struct PatchLayout {
    float voice_share = 0.6f;
    std::array<bool, 2> areas{true, false};
    bool fit = false; // fit the patch into view at the next frame
};

// What the view asks of the frame after drawing.
struct PatchRequests {
    std::optional<std::size_t> variation; // from 0
    bool layout_changed = false;
};

// Draws and edits the patch in the rectangle.
PatchRequests show_patch_view(patch::PatchView& view, PatchLayout& layout, kelvane_ui::gui::Ui& ui,
                              kelvane_ui::gui::Rect rect, KelParams& params, Shared& shared);
// Takes a copy of the published patch when it changed since the view's last look.
void follow(patch::PatchView& view, Shared& shared);
// Once per frame before the engine read-back.
void tick(patch::PatchView& view, KelParams& params, Shared& shared);
// Whether the view's make-module prompt is open (the frame takes no shortcuts).
bool prompt_open(const patch::PatchView& view);

} // namespace kelplugin::editor
