#pragma once

// The title bar, the play view and the About card's updates row.

#include "kelplugin/params.hpp"
#include "kelplugin/patch_info.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/theme/roles.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace kelplugin::editor {

struct Window;

// The bar across the top (full width, 42 high): opens the browser, the save,
// About and Settings cards, and switches the main view.
void title_bar(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, KelParams& params,
               Shared& shared, host::Gestures& gestures, Window& window, const PatchInfo& info);

// The play view in its four rectangles (216 high): Macros with its knobs in
// `columns` columns, Variation, Voices and Engine.
void play_view(kelvane_ui::gui::Ui& ui, const std::array<kelvane_ui::gui::Rect, 4>& rects,
               std::size_t columns, KelParams& params, Shared& shared, host::Gestures& gestures,
               Window& window, const PatchInfo& info, double now);

// The About card's updates row, its middle at y, across the card's content.
void updates_row(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect inner, settings::Settings& settings,
                 float y);
// What the row says of the check, and in which colour.
std::pair<std::string, kelvane_ui::theme::Role>
update_state_text(const updates::Check& check, const std::optional<updates::Release>& newer,
                  bool check_off);

} // namespace kelplugin::editor
