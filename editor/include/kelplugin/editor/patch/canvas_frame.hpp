#pragma once

// The geometry of the patch card: the areas with the divider between them, and
// the zoom that fits the modules into the areas.

#include "kelplugin/editor/patch/layout.hpp"

#include "kelvane_ui/gui/geometry.hpp"

#include <optional>
#include <span>

namespace kelplugin::editor::patch {

inline constexpr float divider_height = 10;
inline constexpr float fit_margin = 20;
inline constexpr float browser_width = 300;
inline constexpr float make_card_width = 330;
inline constexpr float popup_inset = 6;

// The voice area, the divider and the FX area of a body showing both areas.
struct Split {
    kelvane_ui::gui::Rect voice, divider, fx;
    float avail = 0; // the height the two areas share
    float voice_height = 0;
};
Split split(kelvane_ui::gui::Rect body, float voice_share);

// The zoom that fits the panels (at zoom 1) into an area of that size, or
// none without panels.
std::optional<float> area_fit(kelvane_ui::gui::Vec2 area, std::span<const Placed> panels);
// The zoom a fit sets from the areas' zooms, held to 0.75..1.5 at start and
// 0.3..1.5 when asked; none when no area had panels.
std::optional<float> fitted_zoom(std::span<const std::optional<float>> zooms, bool at_start);

} // namespace kelplugin::editor::patch
