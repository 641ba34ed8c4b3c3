#pragma once

// The 41 colour roles of a look, in their fixed order, with their keys.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvane_ui::theme {

enum class Role : std::uint8_t {
    window,
    panel,
    panel_border,
    well,
    module_border,
    list,
    list_border,
    button,
    button_bar,
    button_border,
    button_hover,
    button_hover_border,
    row_hover,
    selected,
    brand_hover,
    divider,
    accent,
    accent_soft,
    value,
    text,
    text_button,
    brand_second,
    secondary,
    label,
    muted,
    faint,
    ring,
    knob_well,
    warning,
    success,
    error,
    cable_red,
    cable_blue,
    cable_yellow,
    cable_orange,
    cable_green,
    cable_purple,
    cable_white,
    legacy,
    shadow,
    dim,
};

inline constexpr std::size_t role_count = 41;

constexpr std::size_t index_of(Role r) {
    return static_cast<std::size_t>(r);
}

// Every role in role order.
const std::array<Role, role_count>& all_roles();

// The role's key, the name under which theme files carry it ("button_hover_border").
std::string_view key_of(Role r);

// The role whose key equals the text exactly (case-sensitive, no trimming).
std::optional<Role> role_from_key(std::string_view key);

} // namespace kelvane_ui::theme
