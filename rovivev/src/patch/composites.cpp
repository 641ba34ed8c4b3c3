/*
 * Keeps the patch's list of composite definitions in step with its modules: definitions join under
 * a free name, leave once no module uses their kind, and are looked up by that kind.
 */
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <unordered_set>

namespace rovivev::patch {

void Patch::prune_composites() {
    std::unordered_set<std::string_view> used;
    for (const ModuleInst& m : modules)
        if (!m.type_id)
            used.insert(m.kind);
    std::erase_if(composites,
                  [&](const composite::CompositeDef& d) { return !used.contains(d.kind()); });
}

std::string Patch::adopt(composite::CompositeDef def) {
    const std::string base = def.name;
    // A clash with a different definition tries the next number: "Filter" becomes "Filter 2", then
    // "Filter 3", built from base so that numbers don't pile up. An equal one is reused instead.
    for (std::uint64_t counter = 2;; ++counter) {
        auto same_name =
            std::find_if(composites.begin(), composites.end(),
                         [&](const composite::CompositeDef& d) { return d.name == def.name; });
        if (same_name == composites.end()) {
            // The kind is taken before the move empties def.
            std::string kind = def.kind();
            composites.push_back(std::move(def));
            return kind;
        }
        if (same_name->same_as(def))
            return same_name->kind();
        def.rename(base + " " + std::to_string(counter));
    }
}

const composite::CompositeDef* Patch::composite(std::string_view kind) const {
    return composite::find(composites, kind);
}

bool Patch::set_composite_panel(std::string_view kind, std::optional<composite::Layout> panel) {
    composite::CompositeDef* d = composite::find(composites, kind);
    if (d == nullptr)
        return false;
    d->panel = std::move(panel);
    return true;
}

} // namespace rovivev::patch
