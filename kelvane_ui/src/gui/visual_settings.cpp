/*
 * Carries the theme's colors into the library's style and reads two of them back. Applying builds
 * a complete style aside, then assigns it inside the context's scope. The getters look in that
 * live style, so they report the colors in force now, even if something else changed them since.
 */
#include "kelvane_ui/gui/visual_settings.hpp"

#include "gui/impl.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::gui {

void apply_visual_settings(Context& ctx, const VisualSettings& v) {
    // Starts from a fresh style, so colors not set below are the library's dark ones and sizes its
    // defaults; earlier changes to the context's style are lost on assignment.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    auto set = [&](std::initializer_list<ImGuiCol> cols, Color32 c) {
        for (ImGuiCol col : cols)
            style.Colors[col] = to_imgui_vec4(c);
    };
    set({ImGuiCol_Text}, v.text);
    set({ImGuiCol_TextDisabled, ImGuiCol_Border, ImGuiCol_Separator}, v.noninteractive.fg_stroke);
    set({ImGuiCol_ChildBg}, v.noninteractive.bg_fill);
    set({ImGuiCol_CheckMark, ImGuiCol_SliderGrab}, v.inactive.fg_stroke);
    set({ImGuiCol_FrameBg, ImGuiCol_Button, ImGuiCol_ScrollbarGrab, ImGuiCol_Tab},
        v.inactive.bg_fill);
    set({ImGuiCol_SeparatorHovered}, v.hovered.fg_stroke);
    set({ImGuiCol_FrameBgHovered, ImGuiCol_ButtonHovered, ImGuiCol_HeaderHovered,
         ImGuiCol_ScrollbarGrabHovered, ImGuiCol_TabHovered},
        v.hovered.bg_fill);
    set({ImGuiCol_SliderGrabActive, ImGuiCol_SeparatorActive}, v.active.fg_stroke);
    set({ImGuiCol_FrameBgActive, ImGuiCol_ButtonActive, ImGuiCol_HeaderActive,
         ImGuiCol_ScrollbarGrabActive, ImGuiCol_TabActive},
        v.active.bg_fill);
    set({ImGuiCol_NavHighlight}, v.selection_stroke);
    set({ImGuiCol_Header, ImGuiCol_TextSelectedBg}, v.selection_fill);
    set({ImGuiCol_TableRowBgAlt}, v.faint_bg);
    set({ImGuiCol_ScrollbarBg}, v.extreme_bg);
    set({ImGuiCol_WindowBg}, v.window_fill);
    set({ImGuiCol_PopupBg, ImGuiCol_MenuBarBg, ImGuiCol_TitleBg, ImGuiCol_TitleBgActive,
         ImGuiCol_TitleBgCollapsed},
        v.panel_fill);
    ImGuiScope scope(ContextAccess::imgui(ctx));
    ImGui::GetStyle() = style;
}

namespace {

Color32 style_color(Context& ctx, ImGuiCol col) {
    ImGuiScope scope(ContextAccess::imgui(ctx));
    const ImVec4 c = ImGui::GetStyle().Colors[col];
    auto byte = [](float v) {
        // Clamped before scaling so the result fits a byte, and rounded rather than cut: 0.5 gives
        // 127.5, stored as 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    const std::uint8_t a = byte(c.w);
    return theme::premultiplied(byte(c.x), byte(c.y), byte(c.z), a);
}

} // namespace

Color32 panel_fill(Context& ctx) {
    // The panel color has no slot of its own; this is one of the five it is written to.
    return style_color(ctx, ImGuiCol_PopupBg);
}

Color32 window_fill(Context& ctx) {
    return style_color(ctx, ImGuiCol_WindowBg);
}

} // namespace kelvane_ui::gui
