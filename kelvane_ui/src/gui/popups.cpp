// Pop-ups: a context menu at the pointer, a pop-up at a point and one under
// a rectangle (or over it, where it is cramped below and fits there). Each
// stays inside the window: no larger than the room the library leaves
// pop-ups (the window less its safe margins), its content scrolling when it
// is taller, and moved just as far as it takes to lie inside, also when its
// content grows after it opened.

#include "gui/impl.hpp"

#include <algorithm>
#include <optional>

namespace kelvane_ui::gui {

namespace {

// The window of an open pop-up, once it has been shown.
ImGuiWindow* shown_popup(ImGuiID id) {
    const ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.OpenPopupStack.Size; ++i)
        if (g.OpenPopupStack[i].PopupId == id) {
            ImGuiWindow* w = g.OpenPopupStack[i].Window;
            return w != nullptr && w->WasActive ? w : nullptr;
        }
    return nullptr;
}

// Where a pop-up of `size` wanted at `pos` (its top-left corner) lies inside
// the room: moved as little as it takes; at the room's top-left corner when
// larger.
ImVec2 inside(ImVec2 pos, ImVec2 size, const ImRect& room) {
    return {std::max(std::min(pos.x, room.Max.x - size.x), room.Min.x),
            std::max(std::min(pos.y, room.Max.y - size.y), room.Min.y)};
}

// The context's state while a frame runs; null between frames.
Context::Impl* running(Context* ctx) {
    if (ctx == nullptr)
        return nullptr;
    Context::Impl& im = ContextAccess::impl(*ctx);
    return im.in_frame ? &im : nullptr;
}

} // namespace

bool Response::show_open(Context& ctx, std::uint32_t popup, const std::function<void(Ui&)>& add) {
    if (!ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoTitleBar |
                                        ImGuiWindowFlags_NoSavedSettings))
        return false;
    const Vec2 at = from_imgui(ImGui::GetCursorScreenPos());
    Ui inner(ctx, Layer::tooltip, {at, at}, Rect::everything(), ImGui::GetCurrentWindow());
    if (add)
        add(inner);
    ImGui::EndPopup();
    return true;
}

bool Response::context_menu(const std::function<void(Ui&)>& add) const {
    Context::Impl* im = running(ctx);
    if (im == nullptr)
        return false;
    WindowScope ws(im->windows[index_of(layer)]);
    const ImGuiID popup = id.with("context-menu").imgui_id();
    if (secondary_clicked)
        ImGui::OpenPopupEx(popup);
    // The library places the menu where it fits as it opens (in its second
    // frame, the first measures it); after that it stays where it is unless
    // grown content would reach past the window.
    if (ImGuiWindow* w = shown_popup(popup); w != nullptr && w->HiddenFramesCannotSkipItems == 0) {
        const ImRect room = ImGui::GetPopupAllowedExtentRect(w);
        const ImVec2 pos = inside(w->Pos, ImGui::CalcWindowNextAutoFitSize(w), room);
        if (pos.x != w->Pos.x || pos.y != w->Pos.y)
            ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
    }
    return show_open(*ctx, popup, add);
}

bool Response::popup_below(Id popup, bool toggle, float min_width,
                           const std::function<void(Ui&)>& add) const {
    return open_popup(popup, toggle, min_width, {rect.left(), rect.bottom()}, false, rect.top(),
                      add);
}

bool Response::popup_at(Id popup, bool toggle, float min_width, Vec2 at, bool above,
                        const std::function<void(Ui&)>& add) const {
    return open_popup(popup, toggle, min_width, at, above, std::nullopt, add);
}

bool Response::open_popup(Id popup, bool toggle, float min_width, Vec2 at, bool above,
                          std::optional<float> or_above,
                          const std::function<void(Ui&)>& add) const {
    Context::Impl* im = running(ctx);
    if (im == nullptr)
        return false;
    WindowScope ws(im->windows[index_of(layer)]);
    const ImGuiID imgui_id = popup.imgui_id();
    // The press of a click on the opening rectangle closes an open popup
    // before the click arrives; that click must not open it again.
    bool& closed_by_press =
        ctx->memory().get_temp_mut_or<bool>(popup.with("closed-by-press"), false);
    const PointerState& pointer = ctx->input().pointer;
    const bool open_now = ImGui::IsPopupOpen(imgui_id, ImGuiPopupFlags_None);
    if (pointer.went_down(PointerButton::primary))
        closed_by_press = open_now && hovered;
    if (toggle) {
        if (open_now) {
            ImGuiContext& g = *ImGui::GetCurrentContext();
            for (int i = 0; i < g.OpenPopupStack.Size; ++i)
                if (g.OpenPopupStack[i].PopupId == imgui_id) {
                    ImGui::ClosePopupToLevel(i, true);
                    break;
                }
        } else if (!closed_by_press)
            ImGui::OpenPopupEx(imgui_id);
        closed_by_press = false;
    } else if (pointer.went_up(PointerButton::primary) && !hovered) {
        closed_by_press = false;
    }
    const ImRect room = ImGui::GetPopupAllowedExtentRect(nullptr);
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(min_width, room.GetWidth()), 0),
                                        room.GetSize());
    // Its size in this frame is the one its content had in the last (the
    // first frame of a pop-up only measures it).
    ImVec2 size(0, 0);
    if (ImGuiWindow* w = shown_popup(imgui_id))
        size = ImGui::CalcWindowNextAutoFitSize(w);
    // Where it is cramped below, it opens above when it fits there.
    if (!above && or_above && at.y + size.y > room.Max.y && *or_above - size.y >= room.Min.y) {
        at.y = *or_above;
        above = true;
    }
    const ImVec2 wanted(at.x, above ? at.y - size.y : at.y);
    ImGui::SetNextWindowPos(inside(wanted, size, room), ImGuiCond_Always);
    return show_open(*ctx, imgui_id, add);
}

} // namespace kelvane_ui::gui
