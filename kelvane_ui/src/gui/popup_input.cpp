// What the frame's input does to the open popups and menus, before the library
// decides what the pointer hovers. The library alone would close a menu only
// at a click outside it, which it then swallows, and would close a sub-menu
// at a click on its parent menu without taking that click either.

#include "gui/impl.hpp"

#include <cfloat>

namespace kelvane_ui::gui {

namespace {

bool escape_pressed(const InputState& input) {
    for (const Event& e : input.events) {
        const auto* k = std::get_if<event::KeyEvent>(&e);
        if (k != nullptr && k->key == Key::Escape && k->pressed && !k->repeat)
            return true;
    }
    return false;
}

// The innermost open popup whose window (as last drawn) holds the point.
std::optional<int> popup_under(const ImGuiContext& g, Vec2 pos) {
    for (int i = g.OpenPopupStack.Size - 1; i >= 0; --i) {
        const ImGuiWindow* w = g.OpenPopupStack[i].Window;
        if (w != nullptr && w->Active && w->Rect().Contains(to_imgui(pos)))
            return i;
    }
    return std::nullopt;
}

// Closes the popups above `level` and gives the keyboard focus to the one at
// it. The library would hand the focus back to the closed sub-menu (the
// popup's last child), whose parent then takes no pointer for a frame: the
// press that closed the sub-menu would be lost.
void close_popups_above(ImGuiContext& g, int level) {
    ImGui::ClosePopupToLevel(level + 1, true);
    if (ImGuiWindow* w = g.OpenPopupStack[level].Window; w != nullptr && w->WasActive) {
        w->NavLastChildNavWindow = nullptr;
        ImGui::FocusWindow(w);
    }
}

} // namespace

// Escape closes the innermost popup and is taken from the frame (true then).
// A press inside an open popup closes the ones opened above it, so that the
// press reaches the entry under it. A secondary press outside every popup
// closes them all and goes on to what lies under it (a right-click elsewhere
// opens the menu there); a primary press outside them is left to the library,
// which closes them with it.
bool close_popups_for_input(Context::Impl& im) {
    ImGuiContext& g = *GImGui;
    const PointerState& p = im.input.pointer;
    // A sub-menu opens while its entry is hovered: after Escape the menus
    // take no pointer until it moves or a button goes down.
    if (im.menus_held_at && (p.pos != im.menus_held_at || p.pressed != decltype(p.pressed){}))
        im.menus_held_at.reset();
    const bool escape = g.OpenPopupStack.Size > 0 && escape_pressed(im.input);
    if (escape) {
        if (g.OpenPopupStack.Size > 1)
            close_popups_above(g, g.OpenPopupStack.Size - 2);
        else
            ImGui::ClosePopupToLevel(0, true);
        im.menus_held_at = p.pos;
    }
    if (im.menus_held_at)
        for (int i = 0; i < g.OpenPopupStack.Size; ++i)
            if (ImGuiWindow* w = g.OpenPopupStack[i].Window)
                w->Flags |= ImGuiWindowFlags_NoMouseInputs;
    if (escape || g.OpenPopupStack.Size == 0)
        return escape;
    const bool primary = p.went_down(PointerButton::primary);
    const bool other = p.went_down(PointerButton::secondary) || p.went_down(PointerButton::middle);
    if (!p.pos || (!primary && !other))
        return false;
    if (const std::optional<int> under = popup_under(g, *p.pos)) {
        if (*under + 1 < g.OpenPopupStack.Size)
            close_popups_above(g, *under);
    } else if (!primary) {
        ImGui::ClosePopupToLevel(0, true);
    }
    return false;
}

// Hides a taken Escape from the frame's widgets and the library's.
void hide_escape(Context::Impl& im) {
    std::erase_if(im.input.events, [](const Event& e) {
        const auto* k = std::get_if<event::KeyEvent>(&e);
        return k != nullptr && k->key == Key::Escape && k->pressed;
    });
    ImGui::GetIO().KeysDownDuration[static_cast<std::size_t>(Key::Escape)] = FLT_MAX;
}

} // namespace kelvane_ui::gui
