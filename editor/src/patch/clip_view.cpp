// The view's side of the module clipboard: copying the chosen modules, and
// where a paste or a duplicate lands.

#include "kelplugin/editor/patch/clipboard.hpp"
#include "kelplugin/editor/patch/grid.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/gui/context.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelplugin::editor::patch {

using rovivev::patch::ModuleInst;

namespace {

// x in units from a pixel count, clamped like the grid's places.
std::uint16_t unit_from(double units) {
    // Clamping comes before the cast because converting a double outside the target's range is
    // undefined; -3 becomes 0.
    double clamped = std::clamp(units, 0.0, 65535.0);
    return static_cast<std::uint16_t>(
        std::min<double>(clamped, static_cast<double>(rovivev::patch::max_unit)));
}

} // namespace

void PatchView::copy(kelvane_ui::gui::Context& ctx, std::span<const std::uint32_t> ids) const {
    if (!patch)
        return;
    // When the modules can't be written as text, both clipboards keep what they had.
    std::optional<std::string> text = clip_text(patch->extract(ids));
    if (!text)
        return;
    ctx.copy_text(*text);
    // Moved only here, since the context needs the text first.
    keep_clip(std::move(*text));
}

PasteSpot PatchView::paste_spot() const {
    if (pointer_spot) {
        // Rounding down picks the cell under the pointer, and clamping turns positions left of or
        // above the origin into 0.
        double x = std::floor(static_cast<double>(pointer_spot->x) / unit_pixels);
        double row = std::floor(static_cast<double>(pointer_spot->y) / row_pixels);
        return {pointer_spot->area,
                {static_cast<std::uint16_t>(std::clamp(x, 0.0, double{rovivev::patch::max_unit})),
                 static_cast<std::uint8_t>(std::clamp(row, 0.0, double{rovivev::patch::max_row}))}};
    }
    PasteSpot spot{current_area, {}};
    if (!patch)
        return spot;
    std::optional<float> edge;
    // Without a pointer, the paste goes right of everything placed in the current area; the first
    // module found starts the maximum with its own edge.
    for (const ModuleInst& m : patch->modules)
        if (m.area == current_area && m.pos)
            edge = std::max(edge.value_or(right_edge(m)), right_edge(m));
    if (!edge)
        return spot;
    // The extra pixel pushes an edge lying exactly on a column boundary to the next column. A
    // column is 17 units wide, so column 3 starts at unit 51.
    double column = std::ceil((static_cast<double>(*edge) + 1.0) / column_pixels);
    spot.place.x = unit_from(std::clamp(column, 0.0, 65535.0) * 17.0);
    return spot;
}

std::optional<Action> PatchView::duplicate(std::span<const std::uint32_t> ids) const {
    if (!patch)
        return std::nullopt;
    std::unordered_set<std::uint32_t> chosen(ids.begin(), ids.end());
    std::optional<Area> area;
    std::optional<float> edge;
    std::optional<std::uint8_t> row;
    for (const ModuleInst& m : patch->modules) {
        if (!chosen.contains(m.id))
            continue;
        // The first chosen module in patch order sets the area, whatever the order of the ids.
        if (!area)
            area = m.area;
        if (m.pos) {
            edge = std::max(edge.value_or(right_edge(m)), right_edge(m));
            row = std::min(row.value_or(m.row()), m.row());
        }
    }
    // Nothing is duplicated when no id matches or no chosen module has a place. The row is set
    // together with the edge, so it can be read below.
    if (!area || !edge)
        return std::nullopt;
    // Rounds to single units rather than whole columns, so the copy sits closer than a paste
    // would.
    double x = std::ceil((static_cast<double>(*edge) + 1.0) / unit_pixels);
    return Action::Paste{patch->extract(ids), *area, {unit_from(x), *row}};
}

} // namespace kelplugin::editor::patch
