#pragma once

// Where things of the voice area's panels lie on screen when the canvas draws
// it unscrolled at zoom 1 in a rectangle at the origin.

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/patch/layout.hpp"

namespace canvas_test {

inline std::vector<kelplugin::editor::canvas::PlacedPanel>
voice_panels(const rovivev::patch::Patch& patch) {
    namespace canvas = kelplugin::editor::canvas;
    return canvas::placed_panels(
        patch, kelplugin::editor::patch::layout(patch, rovivev::patch::Area::voice), {10, 10},
        1.0f);
}

// The centre of a module's jack.
inline kelvane_ui::gui::Vec2 jack_centre(const rovivev::patch::Patch& patch, std::uint32_t module,
                                         bool input, std::uint64_t port) {
    const auto p = voice_panels(patch);
    return kelplugin::editor::canvas::jack_spot(*kelplugin::editor::canvas::panel_of(p, module),
                                                1.0f, input, port)
        .centre;
}

// A point on a module's title.
inline kelvane_ui::gui::Vec2 title_spot(const rovivev::patch::Patch& patch, std::uint32_t module) {
    const auto p = voice_panels(patch);
    return kelplugin::editor::canvas::panel_of(p, module)->rect.min + kelvane_ui::gui::Vec2{40, 8};
}

} // namespace canvas_test
