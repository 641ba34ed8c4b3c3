// Areas: regions that lie over the layers and over each other in the order a
// frame shows them, each on a window of the library of its own. A window's
// children (scrolling lists) are drawn right after it and take the pointer
// by the same order, so nothing of an area under another shows or reacts
// through it.

#include "gui/impl.hpp"

#include <cstdio>

namespace kelvane_ui::gui {

namespace {

// The area's window for this frame, begun once so that it exists and is
// drawn; its widgets add to it later in the frame.
ImGuiWindow* begin_area(Context::Impl& im, Id id, Vec2 screen) {
    for (const AreaSlot& a : im.areas)
        if (a.id == id)
            return a.window;
    char name[64];
    std::snprintf(name, sizeof name, "##kel-area-%016llx",
                  static_cast<unsigned long long>(id.value()));
    ImGuiWindowFlags flags = layer_window_flags();
    if (im.pointer_area != id)
        flags |= ImGuiWindowFlags_NoMouseInputs;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(std::max(screen.x, 1.0f), std::max(screen.y, 1.0f)));
    ImGui::Begin(name, nullptr, flags);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::End();
    ImGui::PopStyleVar(3);
    im.areas.push_back({id, window, {}});
    return window;
}

} // namespace

Ui Ui::area(Id id, Rect max_rect) const {
    auto& im = ContextAccess::impl(*ctx_);
    ImGuiWindow* window = nullptr;
    if (im.in_frame)
        window = begin_area(im, id, ctx_->screen_rect().size());
    return Ui(*ctx_, Layer::foreground, max_rect, ctx_->screen_rect().intersect(max_rect), window);
}

AreaSlot* area_of(Context::Impl& im, const ImGuiWindow* window) {
    if (window == nullptr)
        return nullptr;
    const ImGuiWindow* root = window->RootWindow != nullptr ? window->RootWindow : window;
    for (AreaSlot& a : im.areas)
        if (a.window == root)
            return &a;
    return nullptr;
}

void order_windows(Context::Impl& im) {
    std::vector<ImGuiWindow*> order;
    for (Layer l : {Layer::background, Layer::middle, Layer::foreground})
        order.push_back(im.windows[index_of(l)]);
    for (const AreaSlot& a : im.areas)
        order.push_back(a.window);
    order.push_back(im.windows[index_of(Layer::tooltip)]);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (*it != nullptr)
            ImGui::BringWindowToDisplayBack(*it);
}

} // namespace kelvane_ui::gui
