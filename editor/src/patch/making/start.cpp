// Opening the make-module dialog for the modules a module menu asked for.

#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "rovivev/g2types.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::patch {

namespace {

using rovivev::composite::Endpoint;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

// A legacy module without jacks, knobs or modes (a label) is nothing to make
// a module of.
bool makes_something(const ModuleInst& m) {
    // A module with no type id counts, and so does one whose type id the table doesn't know. Only
    // a known label is turned down.
    if (!m.type_id)
        return true;
    const auto found = rovivev::g2types::g2_type(*m.type_id);
    return !found || !found->row.is_label();
}

// Two missing values are the same, while a missing one differs from any number.
bool same_value(std::optional<float> a, std::optional<float> b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b; // a NaN is never equal
}

// Comparing neighbours is enough to find a change: values 1, 1, 2 differ at the second pair.
// Writing the bound as j + 1 keeps an empty list from wrapping below zero.
bool differs_between_variations(const Patch& p, std::uint32_t id, std::uint64_t knob) {
    for (std::size_t j = 0; j + 1 < p.variations.size(); ++j)
        if (!same_value(p.param(j, id, knob), p.param(j + 1, id, knob)))
            return true;
    return false;
}

// Lists the endpoints module by module in the order of the ids, each with inputs, outputs, knobs
// and then modes. An id without a module or a spec adds nothing.
std::vector<MakeItem> items_of(const Patch& p, std::span<const std::uint32_t> ids) {
    const rovivev::composite::Boundary boundary = p.boundary(ids);
    std::vector<MakeItem> items;
    for (const std::uint32_t id : ids) {
        const ModuleInst* m = p.find(id);
        const rovivev::spec::Spec* spec = m ? p.spec_of(*m) : nullptr;
        if (!spec)
            continue;
        auto jacks = [&](Endpoint::Kind kind, std::size_t count) {
            for (std::uint64_t i = 0; i < count; ++i) {
                const Endpoint e{kind, id, i};
                // A jack in the boundary starts out true and carries the reason; the others start
                // false without one.
                const bool reached = boundary.contains(e);
                items.push_back(
                    {e, reached,
                     reached ? std::optional<std::string_view>("cabled") : std::nullopt});
            }
        };
        jacks(Endpoint::Kind::Input, spec->inputs.size());
        jacks(Endpoint::Kind::Output, spec->outputs.size());
        for (std::uint64_t i = 0; i < spec->params.size(); ++i) {
            const Endpoint e{Endpoint::Kind::Knob, id, i};
            const bool morphed = boundary.contains(e);
            // A knob that only differs between variations also starts true, but without a reason,
            // unlike a morphed one.
            items.push_back({e, morphed || differs_between_variations(p, id, i),
                             morphed ? std::optional<std::string_view>("morphed") : std::nullopt});
        }
        for (std::uint64_t i = 0; i < spec->modes.size(); ++i)
            items.push_back({{Endpoint::Kind::Mode, id, i}, false, std::nullopt});
    }
    return items;
}

} // namespace

void PatchView::start_making(std::span<const std::uint32_t> ids) {
    if (!patch)
        return;
    const Patch& p = *patch;
    Area area = current_area;
    // The modules must share one area. It is that of the first asked-for module in the patch's own
    // order, not in the order of the ids.
    for (const ModuleInst& m : p.modules)
        if (std::find(ids.begin(), ids.end(), m.id) != ids.end()) {
            area = m.area;
            break;
        }
    std::vector<Placed> chosen;
    // Going through the layout of that area drops ids from the other areas and ids no longer in
    // the patch.
    for (const Placed& placed : layout(p, area)) {
        const ModuleInst* m = p.find(placed.id);
        if (std::find(ids.begin(), ids.end(), placed.id) != ids.end() && m && makes_something(*m))
            chosen.push_back(placed);
    }
    if (chosen.empty()) {
        status = Status{"Pick the modules first: click one, Ctrl+click more, or Shift+drag around "
                        "them.",
                        std::nullopt};
        return;
    }
    // Sorts by left edge, then by top: (10, 50), (10, 20), (0, 90) becomes (0, 90), (10, 20), (10,
    // 50). The strong order also ranks NaN, which a plain less-than would not, so the sort gets a
    // consistent order. The ids, and through them the items, follow it.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Placed& a, const Placed& b) {
        if (std::strong_order(a.rect.left, b.rect.left) != 0)
            return std::strong_order(a.rect.left, b.rect.left) < 0;
        return std::strong_order(a.rect.top, b.rect.top) < 0;
    });
    Making m;
    for (const Placed& placed : chosen)
        m.ids.push_back(placed.id);
    // The default name must not be one the modules folder has: read it now
    // when no frame has read it yet.
    if (!folder_read)
        folder = read_library();
    m.name = default_module_name(p.composites, folder);
    m.items = items_of(p, m.ids);
    // Labels run parallel to the items, one empty label for each, so both must keep the same
    // length and order.
    m.labels.assign(m.items.size(), {});
    making = std::move(m);
    add_menu_open = false;
    folder_read.reset();
}

} // namespace kelplugin::editor::patch
