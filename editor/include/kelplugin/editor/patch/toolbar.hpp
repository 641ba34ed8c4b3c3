#pragma once

// The patch card's toolbar row and the two menus it opens: the variation
// box's context menu and the macro popup.

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/patch_info.hpp"

#include "kelvane_ui/gui/context.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// The toolbar's controls, for callers and tests that place things by them.
struct ToolbarRects {
    gui::Rect undo, redo, cables;
    std::array<gui::Rect, 8> variations;
    gui::Rect macro;
    float prompt_left = 0, prompt_width = 0;
    gui::Rect fx, voice, fit, zoom_in, zoom_label, zoom_out;
    float status_left = 0, status_width = 0;
};
// The row's layout for a card whose top-left corner is (x0, y0) and right
// edge x1; `variation_label` is the painted "Variation" text's width.
ToolbarRects toolbar_rects(float x0, float y0, float x1, float variation_label);

// The curved arrow of the undo (or redo) button inside the rectangle.
void undo_arrow(const gui::Painter& painter, gui::Rect rect, kelvane_ui::Color32 color, bool redo);

// The variation box's context menu: its heading and "Copy to".
void variation_menu(gui::Ui& ui, std::uint64_t k, std::vector<Action>& actions);
// "Copy to": the seven other variations; a pick queues the copy and closes.
void copy_variation_menu(gui::Ui& ui, std::uint64_t k, std::vector<Action>& actions);

// What the macro popup gave in a frame: nothing, end macro mode, or a macro.
struct MacroPick {
    bool touched = false;
    std::optional<std::uint8_t> macro;
};
inline constexpr float macro_list_width = 150;
// The macro popup's content: "Done" (only while a macro was being set), then
// the 16 macros by name.
void macro_list(gui::Ui& ui, bool was_setting, MacroPick& pick,
                std::optional<std::uint8_t> being_set,
                const std::optional<std::array<std::string, macro_count>>& names);

// The label of macro i: its name, or "Macro {}" without a patch.
std::string macro_label(std::size_t i,
                        const std::optional<std::array<std::string, macro_count>>& names);

} // namespace kelplugin::editor::patch
