// Zoom steps, scroll limits and the grid places the canvas offers.

#include "kelplugin/editor/canvas/geometry.hpp"

#include "kelplugin/editor/patch/view.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

// Works out bounded view values and grid cells from plain numbers and the patch's layout, keeping
// no state. A cell's x counts units, 17 to a column, so a column number is multiplied by 17 before
// it becomes an x. A zoom step down multiplies by the inverse of a step up, so one undoes the
// other, up to rounding, unless a limit cut it.
float zoom_step(float zoom, bool up) {
    const float next = up ? zoom * 1.1f : zoom * 0.90909088f;
    return std::clamp(next, patch::min_zoom, patch::max_zoom);
}

// The content's end plus 20 pixels can be scrolled to the middle of the view: zoom 1, extent 1000
// and size 600 give 720. Shorter content gives 0.
float scroll_limit(float zoom, float extent, float size) {
    return std::max(0.0f, zoom * extent + 20.0f - size / 2.0f);
}

Cell default_spot(const rovivev::patch::Patch& patch, Area area,
                  std::span<const patch::Placed> layout, float area_left, float origin_x,
                  float zoom) {
    // Rounding up picks the first column that starts at or right of the visible left edge: with
    // 2.3 columns scrolled away, column 3.
    const float first =
        std::ceil(std::max(0.0f, (area_left - origin_x) / zoom / patch::column_pixels));
    const auto col = static_cast<std::uint16_t>(std::min(first, 127.0f));
    const std::uint16_t x = col * 17;
    const float left = static_cast<float>(x) * patch::unit_pixels;
    const float right = left + patch::module_pixels;
    std::optional<std::uint8_t> bottom;
    for (const patch::Placed& p : layout) {
        const rovivev::patch::ModuleInst* m = patch.find(p.id);
        if (m == nullptr || m->area != area || !m->pos)
            continue;
        const float ml = static_cast<float>(m->unit()) * patch::unit_pixels;
        if (!(ml < right && ml + patch::width_of(m->kind) > left))
            continue;
        // The largest bottom row among the modules overlapping the column wins; an empty column
        // gives row 0.
        bottom = std::max(bottom.value_or(0), bottom_row(patch, *m));
    }
    return {x, bottom.value_or(0)};
}

Cell paste_cell(gui::Vec2 spot) {
    const float x = std::floor(std::max(0.0f, spot.x) / patch::unit_pixels);
    const float row = std::floor(std::max(0.0f, spot.y) / patch::row_pixels);
    // 2175 is 127 * 17 + 16, the last unit of column 127.
    return {static_cast<std::uint16_t>(std::min(x, 2175.0f)),
            static_cast<std::uint8_t>(std::min(row, 127.0f))};
}

} // namespace kelplugin::editor::canvas
