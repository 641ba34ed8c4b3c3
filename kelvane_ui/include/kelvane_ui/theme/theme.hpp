#pragma once

// One look of the editor: a name, optional background-picture settings and one
// stored colour per colour role. The three built-in looks, and theme files.

#include "kelvane_ui/theme/background.hpp"
#include "kelvane_ui/theme/color.hpp"
#include "kelvane_ui/theme/roles.hpp"

#include "rovivev/result.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane_ui::theme {

using Colors = std::array<Bits, role_count>;

struct ThemeRead;

struct Theme {
    std::string name;
    std::optional<Background> background;
    Colors colors{};

    bool operator==(const Theme&) const = default;

    Bits& operator[](Role r) { return colors[index_of(r)]; }
    Bits operator[](Role r) const { return colors[index_of(r)]; }

    // The built-in looks Matrix, Dusk and Paper, in that order.
    static const std::vector<Theme>& built_in();
    static const Theme& matrix();
    // A copy of the built-in look with this name: trimmed, any ASCII case; the
    // aliases "phosphor" and "the matrix" name Matrix.
    static std::optional<Theme> built_in_named(std::string_view name);

    // Whether the look is dark: the relative luminance of the "window" colour,
    // taken as a GUI colour (so darkened by its alpha), is below 0.4.
    bool is_dark() const;

    // Reads a theme file's text: the look and its warnings (in the order found),
    // or the error text ("not a theme: …", "a theme needs a name"). Never reads
    // files: the background picture's name stays as written.
    static rovivev::Result<ThemeRead, std::string> from_json(std::string_view text);
    // The theme file's text for this look, with "base" when a base name is given.
    std::string to_json(std::optional<std::string_view> base = std::nullopt) const;
};

struct ThemeRead {
    Theme theme;
    std::vector<std::string> warnings;
};

} // namespace kelvane_ui::theme
