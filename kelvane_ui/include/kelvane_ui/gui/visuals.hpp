#pragma once

// The editor's fonts and the GUI library's visuals from the active look.

#include "kelvane_ui/gui/context.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace kelvane_ui::gui {

// The embedded proportional face (Noto Sans Light 2.004, SIL Open Font
// License 1.1) and the name it is registered under.
std::span<const std::uint8_t> noto_sans_light();
inline constexpr std::string_view noto_sans_light_name = "noto-sans-light";

} // namespace kelvane_ui::gui

namespace kelvane_ui::theme {

// Once per context: the library's default fonts with the embedded face first in
// the proportional family (the library's face behind it for what it lacks; the
// monospace family unchanged), then install_visuals. Fonts take effect from the
// next frame.
void install(gui::Context& ctx);

// The library's dark or light style (by the active look's darkness) with the
// fills, outlines and text of the library's widgets taken from the active look.
void install_visuals(gui::Context& ctx);

} // namespace kelvane_ui::theme
