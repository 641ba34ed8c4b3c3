/*
 * Makes the library's global state right for a stretch of code: one scope makes a context current
 * under a process-wide lock, the other a window, and each puts back what it found. The rest turns
 * colors and layers into the library's terms.
 */
#include "gui/impl.hpp"

#include "kelvane_ui/theme/color.hpp"

namespace kelvane_ui::gui {

namespace {
std::recursive_mutex& imgui_mutex() {
    // Recursive so that scopes can nest on one thread; a plain mutex would deadlock there.
    static std::recursive_mutex m;
    return m;
}
} // namespace

ImGuiScope::ImGuiScope(ImGuiContext* ctx)
    : lock_(imgui_mutex()), previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ctx);
}

ImGuiScope::~ImGuiScope() {
    // Runs before the members are destroyed, so the lock is still held here.
    ImGui::SetCurrentContext(previous_);
}

WindowScope::WindowScope(ImGuiWindow* window) {
    // When the window is already current, Begin is skipped and so is End, which keeps the pairs
    // balanced.
    if (window == nullptr || GImGui->CurrentWindow == window)
        return;
    ImGui::Begin(window->Name, nullptr, window->Flags);
    began_ = true;
}

WindowScope::~WindowScope() {
    if (began_)
        ImGui::End();
}

ImU32 to_imgui(Color32 c) {
    auto s = theme::straight(c);
    return IM_COL32(s[0], s[1], s[2], s[3]);
}

ImVec4 to_imgui_vec4(Color32 c) {
    auto s = theme::straight(c);
    return {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f};
}

const char* layer_window_name(Layer layer) {
    switch (layer) {
    case Layer::background:
        return "##kel-layer-background";
    case Layer::middle:
        return "##kel-layer-middle";
    case Layer::foreground:
        return "##kel-layer-foreground";
    case Layer::tooltip:
        return "##kel-layer-tooltip";
    }
    return "##kel-layer-middle";
}

ImGuiWindowFlags layer_window_flags() {
    return ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;
}

} // namespace kelvane_ui::gui
