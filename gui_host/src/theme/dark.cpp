/*
 * Builds the colours and stroke widths of the dark theme as one settings value.
 */
#include "gui_host/theme/dark.hpp"

namespace gui_host::theme {

namespace {

// Each cast keeps the low eight bits: 0x4d99f2 gives 0x4d, 0x99 and 0xf2.
kelvane_ui::Color32 opaque(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), 255};
}

} // namespace

kelvane_ui::gui::VisualSettings dark() {
    kelvane_ui::gui::VisualSettings v;
    v.text = opaque(0xe6e6eb);
    v.noninteractive = {opaque(0x8c8c99), 1, opaque(0x2e2e38)};
    v.inactive = {opaque(0xe6e6eb), 1, opaque(0x40404d)};
    v.hovered = {opaque(0xe6e6eb), 1, opaque(0x4d4d5c)};
    v.active = {opaque(0xffffff), 1, opaque(0x4d99f2)};
    v.selection_stroke = opaque(0x4d99f2);
    v.selection_stroke_width = 1;
    // #4d99f2 at 40 % opacity, scaled in linear light and stored premultiplied.
    v.selection_fill = {48, 100, 161, 102};
    v.faint_bg = opaque(0x2e2e38);
    v.extreme_bg = opaque(0x14141a);
    v.window_fill = opaque(0x2e2e38);
    v.panel_fill = opaque(0x1f1f24);
    return v;
}

} // namespace gui_host::theme
