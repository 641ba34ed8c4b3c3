// What a module can be swapped for: kinds doing the same kind of job.

#include "controls_pass.hpp"

#include "kelplugin/editor/patch/makers.hpp"
#include "kelplugin/editor/patch/order.hpp"
#include "kelplugin/editor/patch/titles.hpp"
#include "kelplugin/text.hpp"

namespace kelplugin::editor::canvas {

// Holds all that swap_rows reads of a module, so modules with equal keys can share one cached list
// of rows.
SwapKey swap_key(const rovivev::spec::Spec& spec, const rovivev::patch::ModuleInst& module,
                 const patch::Compiled& compiled) {
    return {std::string(patch::category_of(spec.category)), compiled.names.contains(module.kind),
            module.kind.starts_with("faust/")};
}

std::vector<patch::Row> swap_rows(const SwapKey& key, const patch::Compiled& compiled,
                                  std::span<const rovivev::composite::CompositeDef> offered) {
    const auto& [group, is_compiled, is_faust] = key;
    std::vector<patch::Row> rows;
    if (is_compiled) {
        std::vector<patch::Row> own;
        // Entries without a spec are skipped before their category is read.
        for (const patch::CompiledModule& m : compiled.modules)
            if (m.spec != nullptr && patch::category_of(m.spec->category) == group)
                own.push_back({m.spec, std::string(patch::short_name(m.spec->kind))});
        // Sorting on lower-case names keeps capitals from splitting the order. Only the compiled
        // rows are sorted; the groups below keep the order they come in.
        patch::sort_by(own,
                       [](const patch::Row& r) { return kelplugin::text::ascii_lower(r.name); });
        rows = std::move(own);
    }
    if (is_faust)
        for (const patch::KindGroup& g : patch::faust_modules())
            if (g.key == group)
                for (const patch::Entry& e : g.entries)
                    rows.push_back({e.spec, e.name});
    // These rows follow whatever the key's two flags say, so a module that is neither compiled nor
    // a "faust/" kind is offered just these.
    for (patch::Row& r : patch::modules_in(group, offered))
        rows.push_back(std::move(r));
    return rows;
}

} // namespace kelplugin::editor::canvas
