#include "kelvane_ui/theme/roles.hpp"
#include "kelvane_ui/theme/theme.hpp"

#include "text.hpp"

#include <cmath>

namespace kelvane_ui::theme {

namespace {

constexpr std::array<std::string_view, role_count> keys = {
    "window",        "panel",         "panel_border", "well",
    "module_border", "list",          "list_border",  "button",
    "button_bar",    "button_border", "button_hover", "button_hover_border",
    "row_hover",     "selected",      "brand_hover",  "divider",
    "accent",        "accent_soft",   "value",        "text",
    "text_button",   "brand_second",  "secondary",    "label",
    "muted",         "faint",         "ring",         "knob_well",
    "warning",       "success",       "error",        "cable_red",
    "cable_blue",    "cable_yellow",  "cable_orange", "cable_green",
    "cable_purple",  "cable_white",   "legacy",       "shadow",
    "dim",
};

constexpr Colors matrix_colors = {
    0x171717ffu, // window
    0x212121ffu, // panel
    0x2c2c2cffu, // panel_border
    0x101010ffu, // well
    0x2a2a2affu, // module_border
    0x161616ffu, // list
    0x2a2a2affu, // list_border
    0x1a1a1affu, // button
    0x212121ffu, // button_bar
    0x303030ffu, // button_border
    0x2c2c2cffu, // button_hover
    0x444444ffu, // button_hover_border
    0x262626ffu, // row_hover
    0x0e2413ffu, // selected
    0x1f1f1fffu, // brand_hover
    0x2e2e2effu, // divider
    0x00ff41ffu, // accent
    0xb8ffc8ffu, // accent_soft
    0xd6f5dcffu, // value
    0xc8c8c8ffu, // text
    0xb8b8b8ffu, // text_button
    0xd0d0d0ffu, // brand_second
    0x9a9a9affu, // secondary
    0x858585ffu, // label
    0x6e6e6effu, // muted
    0x5e5e5effu, // faint
    0x3a3a3affu, // ring
    0x1b1b1bffu, // knob_well
    0xffb347ffu, // warning
    0x6fdc8cffu, // success
    0xff7a6bffu, // error
    0xd8554fffu, // cable_red
    0x4f8fd8ffu, // cable_blue
    0xd8c24fffu, // cable_yellow
    0xe08a3cffu, // cable_orange
    0x5cb85cffu, // cable_green
    0xa66ad8ffu, // cable_purple
    0xd0d0d0ffu, // cable_white
    0x9c8860ffu, // legacy
    0x00000099u, // shadow
    0x000000b8u, // dim
};

constexpr Colors dusk_colors = {
    0x1c2025ffu, // window
    0x242930ffu, // panel
    0x30363fffu, // panel_border
    0x171a1effu, // well
    0x30363fffu, // module_border
    0x1e2227ffu, // list
    0x30363fffu, // list_border
    0x20252bffu, // button
    0x262c33ffu, // button_bar
    0x363d47ffu, // button_border
    0x2c333bffu, // button_hover
    0x48515cffu, // button_hover_border
    0x2a3038ffu, // row_hover
    0x23393affu, // selected
    0x242930ffu, // brand_hover
    0x343b44ffu, // divider
    0x88c8aeffu, // accent
    0xbfe3d4ffu, // accent_soft
    0xd5e6dfffu, // value
    0xc8cdd4ffu, // text
    0xbac0c9ffu, // text_button
    0xc8cdd4ffu, // brand_second
    0x9ca5b0ffu, // secondary
    0x8a949fffu, // label
    0x737d88ffu, // muted
    0x5f6974ffu, // faint
    0x3d454fffu, // ring
    0x20252bffu, // knob_well
    0xe2b56effu, // warning
    0x8fd0a2ffu, // success
    0xe3897effu, // error
    0xd97a72ffu, // cable_red
    0x72a0d9ffu, // cable_blue
    0xd4c170ffu, // cable_yellow
    0xdd9d66ffu, // cable_orange
    0x82c282ffu, // cable_green
    0xab93d9ffu, // cable_purple
    0xcdd3daffu, // cable_white
    0xb09c78ffu, // legacy
    0x00000099u, // shadow
    0x0b0d10b8u, // dim
};

constexpr Colors paper_colors = {
    0xefebe3ffu, // window
    0xf8f5efffu, // panel
    0xd8d1c5ffu, // panel_border
    0xe6e1d7ffu, // well
    0xc0b7a8ffu, // module_border
    0xf4f0e9ffu, // list
    0xd5cec2ffu, // list_border
    0xf1ede6ffu, // button
    0xf8f5efffu, // button_bar
    0xcbc3b5ffu, // button_border
    0xe8e2d8ffu, // button_hover
    0xb3aa9bffu, // button_hover_border
    0xebe6ddffu, // row_hover
    0xd5e7dfffu, // selected
    0xe9e4dbffu, // brand_hover
    0xd3cbbeffu, // divider
    0x26705fffu, // accent
    0x21604fffu, // accent_soft
    0x1e3b34ffu, // value
    0x2b2824ffu, // text
    0x37332dffu, // text_button
    0x3b3731ffu, // brand_second
    0x5c574fffu, // secondary
    0x69635affu, // label
    0x80796effu, // muted
    0x9a9387ffu, // faint
    0xcdc5b8ffu, // ring
    0xf1ede6ffu, // knob_well
    0xa8620dffu, // warning
    0x2e7d47ffu, // success
    0xb03e35ffu, // error
    0xbe4239ffu, // cable_red
    0x3565b0ffu, // cable_blue
    0xa0800cffu, // cable_yellow
    0xbd6519ffu, // cable_orange
    0x3b8a3bffu, // cable_green
    0x7b4db3ffu, // cable_purple
    0x55524cffu, // cable_white
    0x8a6a36ffu, // legacy
    0x00000033u, // shadow
    0x2b241a52u, // dim
};

} // namespace

const std::array<Role, role_count>& all_roles() {
    static const std::array<Role, role_count> roles = [] {
        std::array<Role, role_count> r{};
        for (std::size_t i = 0; i < role_count; ++i)
            r[i] = static_cast<Role>(i);
        return r;
    }();
    return roles;
}

std::string_view key_of(Role r) {
    return keys[index_of(r)];
}

std::optional<Role> role_from_key(std::string_view key) {
    for (std::size_t i = 0; i < role_count; ++i)
        if (keys[i] == key)
            return static_cast<Role>(i);
    return std::nullopt;
}

const std::vector<Theme>& Theme::built_in() {
    static const std::vector<Theme> looks = {
        Theme{"Matrix", std::nullopt, matrix_colors},
        Theme{"Dusk", std::nullopt, dusk_colors},
        Theme{"Paper", std::nullopt, paper_colors},
    };
    return looks;
}

const Theme& Theme::matrix() {
    return built_in()[0];
}

std::optional<Theme> Theme::built_in_named(std::string_view name) {
    std::string_view n = trim(name);
    if (equal_ascii_nocase(n, "phosphor") || equal_ascii_nocase(n, "the matrix"))
        n = "Matrix";
    for (const Theme& t : built_in())
        if (equal_ascii_nocase(n, t.name))
            return t;
    return std::nullopt;
}

bool Theme::is_dark() const {
    Color32 c = gui_color((*this)[Role::window]);
    auto lin = [](std::uint8_t v) {
        double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    double l = 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    return l < 0.4;
}

} // namespace kelvane_ui::theme
