// Panel rectangles of an area.

#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/ports.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::patch {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

// A kind with a panel of its own brings its width; others share the standard one.
float width_of(std::string_view kind) {
    if (auto own = own_panel(kind))
        return own->width;
    return module_pixels;
}

std::uint8_t span_of(const Patch& patch, const ModuleInst& module) {
    // The added pixel is the gap under the panel, so a panel exactly two rows high takes three.
    double rows = std::ceil((static_cast<double>(height_of(patch, module)) + 1.0) / row_pixels);
    // Written as a negation so that a NaN height also ends up as one row.
    if (!(rows >= 1.0))
        return 1;
    return static_cast<std::uint8_t>(std::min(rows, 127.0));
}

// Places panels in reading order. Those already placed stay put, and a later one slides down until
// it is clear of them, so the result can lie below the stored row.
std::vector<Placed> layout(const Patch& patch, rovivev::patch::Area area) {
    std::vector<const ModuleInst*> modules;
    for (const ModuleInst& m : patch.modules)
        if (m.area == area)
            modules.push_back(&m);
    std::sort(modules.begin(), modules.end(), [](const ModuleInst* a, const ModuleInst* b) {
        // The id settles ties, so modules on the same cell stack the same way whatever their order
        // in the patch.
        auto key = [](const ModuleInst* m) { return std::tuple(m->row(), m->unit(), m->id); };
        return key(a) < key(b);
    });

    std::vector<Placed> out;
    out.reserve(modules.size());
    std::vector<Rect> column;
    for (const ModuleInst* m : modules) {
        float left = static_cast<float>(m->unit()) * unit_pixels;
        float right = left + width_of(m->kind);
        float h = height_of(patch, *m);
        float top = static_cast<float>(m->row()) * row_pixels;
        // Only the panels of the same columns can push this one down.
        column.clear();
        for (const Placed& r : out)
            if (right > r.rect.left && r.rect.right > left)
                column.push_back(r.rect);
        // One slide can land on another panel, hence the loop. With a panel from 0 to 40, one of
        // height 20 at 30 moves to 41, where the test 41 > 41 fails and the search stops.
        for (;;) {
            std::optional<float> below;
            for (const Rect& r : column)
                if (top + h > r.top && r.bottom + 1.0f > top)
                    below = std::max(below.value_or(r.bottom + 1.0f), r.bottom + 1.0f);
            if (!below)
                break;
            top = *below;
        }
        out.push_back({m->id, {left, top, right, top + h}});
    }
    return out;
}

} // namespace kelplugin::editor::patch
