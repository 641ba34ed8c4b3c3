#pragma once

// The small flat buttons of module panels: a body that senses clicks, with a
// fitted label or a dot, or with a face (an icon or a text) or a number.

#include "kelplugin/editor/icons.hpp"

#include "kelvane_ui/gui/context.hpp"

#include <optional>
#include <string_view>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// Labels are drawn from this zoom on.
inline constexpr float label_zoom = 0.55f;

gui::Response button_body(gui::Ui& ui, gui::Rect rect, gui::Id id, bool selected, bool& hover);

gui::Response button_widget(gui::Ui& ui, gui::Rect rect, gui::Id id, bool selected, bool& hover,
                            std::string_view label, float zoom);

gui::Response face_button(gui::Ui& ui, gui::Rect rect, gui::Id id, bool selected, bool& hover,
                          std::optional<icons::Face> face, unsigned number, float zoom);

} // namespace kelplugin::editor::patch
