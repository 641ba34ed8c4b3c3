/*
 * Puts the theme into a GUI context. install registers the embedded font, makes it the first
 * choice for proportional text and then calls install_visuals, which can also be called by itself
 * to refresh the colours. The style is put together in a local value, from a preset and then the
 * theme's roles, and assigned whole at the end. Colours are copied as they are at the call, not
 * looked up later.
 */
#include "kelvane_ui/gui/visuals.hpp"

#include "gui/impl.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelvane_ui::embedded {
// An array declared without a bound has an incomplete type, so sizeof can't be used on it and the
// length comes as a separate symbol.
extern const unsigned char noto_sans_light[];
extern const std::size_t noto_sans_light_size;
} // namespace kelvane_ui::embedded

namespace kelvane_ui::gui {

std::span<const std::uint8_t> noto_sans_light() {
    return {embedded::noto_sans_light, embedded::noto_sans_light_size};
}

} // namespace kelvane_ui::gui

namespace kelvane_ui::theme {

void install(gui::Context& ctx) {
    auto defs = gui::FontDefinitions::library_defaults();
    const std::string name(gui::noto_sans_light_name);
    defs.font_data.insert_or_assign(name, gui::FontData::from_static(gui::noto_sans_light()));
    auto& proportional = defs.families[gui::FontFamily::proportional];
    // Erasing first keeps the name from standing in the list twice when the defaults already carry
    // it: a, name, b becomes name, a, b.
    std::erase(proportional, name);
    proportional.insert(proportional.begin(), name);
    ctx.set_fonts(std::move(defs));
    install_visuals(ctx);
}

void install_visuals(gui::Context& ctx) {
    const bool dark = current().is_dark();
    ctx.set_visuals({dark, color(Role::accent), color(Role::warning), color(Role::error)});
    ImGuiStyle style;
    // The presets get the local style explicitly, so they need no current ImGui context. They fill
    // the whole colour table, and entries not set below keep the preset's colour.
    if (dark) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }
    auto set = [&](ImGuiCol col, Role role) {
        style.Colors[col] = gui::to_imgui_vec4(color(role));
    };
    set(ImGuiCol_Text, Role::text);
    set(ImGuiCol_WindowBg, Role::window);
    set(ImGuiCol_PopupBg, Role::panel);
    set(ImGuiCol_MenuBarBg, Role::panel);
    set(ImGuiCol_TitleBg, Role::panel);
    set(ImGuiCol_TitleBgActive, Role::panel);
    set(ImGuiCol_TitleBgCollapsed, Role::panel);
    set(ImGuiCol_Border, Role::panel_border);
    set(ImGuiCol_ScrollbarBg, Role::well);
    set(ImGuiCol_TableRowBgAlt, Role::list);
    set(ImGuiCol_Header, Role::selected);
    set(ImGuiCol_TextSelectedBg, Role::selected);
    set(ImGuiCol_NavHighlight, Role::accent);
    set(ImGuiCol_Separator, Role::panel_border);
    set(ImGuiCol_TableBorderStrong, Role::panel_border);
    set(ImGuiCol_TableBorderLight, Role::panel_border);
    set(ImGuiCol_SeparatorHovered, Role::button_hover_border);
    set(ImGuiCol_SeparatorActive, Role::accent);
    // Widgets: inactive, hovered, pressed.
    set(ImGuiCol_FrameBg, Role::button);
    set(ImGuiCol_FrameBgHovered, Role::button_hover);
    set(ImGuiCol_FrameBgActive, Role::button_hover);
    set(ImGuiCol_Button, Role::button);
    set(ImGuiCol_ButtonHovered, Role::button_hover);
    set(ImGuiCol_ButtonActive, Role::button_hover);
    set(ImGuiCol_HeaderHovered, Role::button_hover);
    set(ImGuiCol_HeaderActive, Role::button_hover);
    set(ImGuiCol_ScrollbarGrab, Role::button);
    set(ImGuiCol_ScrollbarGrabHovered, Role::button_hover);
    set(ImGuiCol_ScrollbarGrabActive, Role::button_hover);
    set(ImGuiCol_Tab, Role::button);
    set(ImGuiCol_TabHovered, Role::button_hover);
    set(ImGuiCol_TabActive, Role::button_hover);
    // Outlines are 1 point; widget outlines are drawn per state by the wrappers
    // (Ui::text_edit, checkbox, combo), the library's single border colour
    // being the windows'.
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    style.ChildBorderSize = 1;
    style.FrameBorderSize = 0;

    // GetStyle works on whichever ImGui context is current, so the scope has to be entered before
    // the assignment and last past it.
    gui::ImGuiScope scope(gui::ContextAccess::imgui(ctx));
    ImGui::GetStyle() = style;
}

} // namespace kelvane_ui::theme
