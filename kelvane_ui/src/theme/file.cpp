#include "kelvane_ui/theme/theme.hpp"

namespace kelvane_ui::theme {

rovivev::Result<ThemeRead, std::string> Theme::from_json(std::string_view) {
    return rovivev::fail(std::string("a theme needs a name"));
}

std::string Theme::to_json(std::optional<std::string_view>) const { return {}; }

} // namespace kelvane_ui::theme
