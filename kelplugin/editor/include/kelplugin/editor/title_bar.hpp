#pragma once

// The title bar, the play view and the About card's updates row.

#include "kelplugin/params.hpp"
#include "kelplugin/patch_info.hpp"
#include "kelplugin/settings.hpp"
#include "kelvane_ui/gui/context.hpp"

#include <array>

namespace kelplugin::editor {

struct Window;

// The bar across the top (full width, 42 high): opens the browser, the save,
// About and Settings cards, and switches the main view.
void title_bar(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, KelParams& params,
               Shared& shared, host::Gestures& gestures, Window& window, const PatchInfo& info);

// The play view in its four rectangles (216 high).
void play_view(kelvane_ui::gui::Ui& ui, const std::array<kelvane_ui::gui::Rect, 4>& rects,
               KelParams& params, Shared& shared, host::Gestures& gestures, Window& window,
               const PatchInfo& info, double now);

// The About card's updates row from y.
void updates_row(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect inner, settings::Settings& settings,
                 float y);

} // namespace kelplugin::editor
