// The height of a placed module's panel.

#include "kelplugin/editor/patch/ports.hpp"
#include "rovivev/g2types.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::patch {

namespace {

constexpr float row_height = 15.0f;
constexpr float least_height = 44.0f;
constexpr float name_plate_height = 14.0f; // a legacy module with no ports, knobs or modes

} // namespace

// Tries the sources in order: the legacy panel, the module's own panel, then a planned one. The
// first two heights are returned as they are; only a planned height is held to a floor.
float height_of(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& module) {
    if (module.type_id)
        if (const panels::Panel* legacy = panels::panel(*module.type_id))
            return static_cast<float>(legacy->height) * row_height - 1.0f;
    if (auto own = own_panel(module.kind))
        return own->height;
    float floor = least_height;
    if (module.type_id)
        if (auto t = rovivev::g2types::g2_type(*module.type_id)) {
            if (t->row.is_label())
                return name_plate_height;
            // A table height of 0 counts as one row. Three rows give 3 * 15 - 1 = 44.
            floor =
                static_cast<float>(std::max<std::uint8_t>(t->row.height, 1)) * row_height - 1.0f;
        }
    float planned;
    if (const rovivev::spec::Spec* spec = patch.spec_of(module)) {
        planned = plan_of(patch.composites, module, *spec).height;
    } else {
        // Without a spec, the port counts are all there is to plan from.
        auto [ins, outs] = patch.port_counts(module);
        planned = plain_plan(ins, outs).height;
    }
    // A NaN plan falls back to the floor; otherwise the taller one wins, so 60 over a floor of 44
    // gives 60.
    return std::isnan(planned) ? floor : std::max(floor, planned);
}

} // namespace kelplugin::editor::patch
