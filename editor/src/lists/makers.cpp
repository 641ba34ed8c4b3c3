/*
 * Builds the lists of modules that modules_in leaves out: Faust modules beyond the built-in three,
 * by group, and compiled modules, by maker and then by group. Both fill their lists through
 * group_for in the order the modules arrive, and sort_groups puts groups and entries in order at
 * the end.
 */
#include "kelplugin/editor/patch/makers.hpp"

#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/order.hpp"
#include "kelplugin/editor/patch/sources.hpp"
#include "kelplugin/editor/patch/titles.hpp"
#include "kelplugin/text.hpp"

#include "rovivev/manifest.hpp"

namespace kelplugin::editor::patch {

namespace {

// The reference holds only until the list grows, so callers use it at once.
KindGroup& group_for(std::vector<KindGroup>& list, std::string_view key) {
    for (KindGroup& g : list)
        if (g.key == key)
            return g;
    return list.emplace_back(KindGroup{key, {}});
}

void sort_groups(std::vector<KindGroup>& list) {
    // Groups follow their place in the groups table, and entries their name without regard to
    // case.
    sort_by(list, [](const KindGroup& g) { return group_index(g.key); });
    for (KindGroup& g : list)
        sort_by(g.entries, [](const Entry& e) { return kelplugin::text::ascii_lower(e.name); });
}

} // namespace

std::vector<KindGroup> faust_modules() {
    const std::shared_ptr<const Compiled> others = compiled();
    std::vector<KindGroup> list;
    for (const rovivev::spec::Spec* spec : rovivev::manifest::all()) {
        const std::string_view kind = spec->kind;
        // Compiled kinds are left to third_party, so a module isn't listed in both places.
        if (!kind.starts_with("faust/") || kind == "faust/Comb" || kind == "faust/Notch" ||
            kind == "faust/MoogLP" || others->names.contains(kind))
            continue;
        group_for(list, category_of(spec->category))
            .entries.push_back({spec, std::string(kind.substr(6))});
    }
    sort_groups(list);
    return list;
}

std::vector<Vendor> third_party() {
    std::vector<Vendor> makers;
    for (const CompiledModule& m : compiled()->modules) {
        std::string name(text::trim(m.maker));
        // A blank maker shares one entry with a maker literally named Other, and the final sort
        // puts that entry last.
        if (name.empty())
            name = "Other";
        auto it = std::find_if(makers.begin(), makers.end(),
                               [&](const Vendor& v) { return v.name == name; });
        Vendor& maker = it != makers.end() ? *it : makers.emplace_back(Vendor{name, {}});
        group_for(maker.groups, category_of(m.spec->category))
            .entries.push_back({m.spec, std::string(short_name(m.spec->kind))});
    }
    for (Vendor& v : makers)
        sort_groups(v.groups);
    sort_by(makers,
            [](const Vendor& v) { return std::make_pair(v.name == "Other", kelplugin::text::ascii_lower(v.name)); });
    return makers;
}

} // namespace kelplugin::editor::patch
