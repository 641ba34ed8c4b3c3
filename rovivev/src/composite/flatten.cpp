#include "rovivev/composite/flatten.hpp"

#include <algorithm>
#include <unordered_set>

// Flattening is not available yet: every composite instance is left out with
// the warning of a missing definition, together with its cables, and the rest
// of the patch plays unchanged.

namespace rovivev::composite {

namespace {

bool is_instance(const patch::ModuleInst& m) {
    return !m.type_id && is_composite_kind(m.kind);
}

} // namespace

bool has_instances(const patch::Patch& patch) {
    return std::any_of(patch.modules.begin(), patch.modules.end(), is_instance);
}

Flat flatten_in(const patch::Patch& patch, std::vector<std::string>& warnings, unsigned /*depth*/) {
    Flat flat{patch, {}};
    std::unordered_set<std::uint32_t> left_out;
    for (const patch::ModuleInst& m : patch.modules) {
        if (!is_instance(m))
            continue;
        left_out.insert(m.id);
        warnings.push_back("module '" + (m.name.empty() ? m.kind : m.name) + "' (id " +
                           std::to_string(m.id) + "): its definition is missing — skipped");
    }
    if (left_out.empty())
        return flat;
    std::erase_if(flat.patch.modules, is_instance);
    std::erase_if(flat.patch.cables, [&](const patch::CableSpec& c) {
        return left_out.count(c.from) != 0 || left_out.count(c.to) != 0;
    });
    return flat;
}

} // namespace rovivev::composite
