/*
 * Gathers the kinds of module a patch uses into a set, going down into the definitions of its
 * composites; script_kinds_of runs that walk with is_script_kind as the filter.
 */
#include "kelplugin/module_kinds.hpp"

#include "rovivev/modules/faust/source_hash.hpp"

namespace kelplugin {

void kinds_of(std::span<const rovivev::patch::ModuleInst> modules,
              std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
              std::set<std::string>& kinds, const std::function<bool(std::string_view)>& take) {
    for (const auto& m : modules) {
        if (m.type_id)
            continue; // the legacy family
        if (take(m.kind))
            kinds.insert(m.kind);
        // The depth limit ends the walk even when a composite holds itself. Nested kinds are
        // looked up among the definition's own composites, not the patch's.
        if (depth < deepest_composite && rovivev::composite::is_composite(m))
            if (const auto* def = rovivev::composite::find(defs, m.kind))
                kinds_of(def->modules, def->composites, depth + 1, kinds, take);
    }
}

bool is_script_kind(std::string_view kind) {
    return kind.starts_with("faust/") && !rovivev::modules::faust::compiled_from(kind);
}

std::set<std::string> script_kinds_of(const rovivev::patch::Patch& patch) {
    std::set<std::string> kinds;
    kinds_of(patch.modules, patch.composites, 0, kinds, is_script_kind);
    return kinds;
}

} // namespace kelplugin
