/*
 * Sorts the modules on offer into the groups that the browser and the menus list. category_of maps
 * a category to a known group key, modules_in collects one group's rows from the manifest and the
 * offered composites, and menu_groups does that for each group and drops the empty ones. Rows
 * point at specs and composites instead of copying them, so the offered span has to outlive the
 * rows.
 */
#include "kelplugin/editor/patch/groups.hpp"

#include "kelplugin/editor/patch/order.hpp"
#include "kelplugin/editor/patch/sources.hpp"

#include "rovivev/g2types.hpp"
#include "rovivev/manifest.hpp"
#include "ruvazidiv/names.hpp"

namespace kelplugin::editor::patch {

namespace {

constexpr std::array<std::string_view, 3> built_in_faust = {"faust/MoogLP", "faust/Comb",
                                                            "faust/Notch"};

bool is_built_in_faust(std::string_view kind) {
    return std::find(built_in_faust.begin(), built_in_faust.end(), kind) != built_in_faust.end();
}

} // namespace

// The result refers to the groups table or a literal, not to the argument. An unknown category
// falls into custom.
std::string_view category_of(std::string_view category) {
    for (const Group& g : groups)
        if (g.key == category)
            return g.key;
    return "custom";
}

std::string_view composite_category(const rovivev::composite::CompositeDef& def) {
    return category_of(def.category);
}

// An unknown key gets the last group's index, so groups must not be empty.
std::size_t group_index(std::string_view key) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].key == key)
            return i;
    return groups.size() - 1;
}

std::string_view group_name(std::string_view key) {
    return groups[group_index(key)].heading;
}

std::string_view maker_group_name(std::string_view key) {
    return category_of(key) == "custom" ? std::string_view("Other") : group_name(key);
}

bool Row::legacy() const {
    const auto* spec = std::get_if<const rovivev::spec::Spec*>(&offer);
    return spec != nullptr && *spec != nullptr && (*spec)->legacy;
}

// nullopt keeps a module out of modules_in. A legacy spec is named by its type's title, whatever
// its kind says; others lose their family prefix, so kel/VCO is listed as VCO.
std::optional<std::string> listed_name(const rovivev::spec::Spec& spec) {
    if (spec.legacy) {
        if (auto type = rovivev::g2types::g2_type(spec.legacy_type))
            return std::string(type->row.title);
        return std::nullopt;
    }
    if (auto native = ruvazidiv::split_native(spec.kind))
        return std::string(native->name);
    for (std::string_view family : {"kel/", "faust/", "native/"})
        if (spec.kind.starts_with(family))
            return std::string(spec.kind.substr(family.size()));
    return std::nullopt;
}

std::vector<Row> modules_in(std::string_view key,
                            std::span<const rovivev::composite::CompositeDef> offered) {
    std::vector<Row> rows;
    const std::shared_ptr<const Compiled> others = compiled();
    // Compiled modules and Faust ones beyond the three built in are skipped here; third_party and
    // faust_modules list those.
    for (const rovivev::spec::Spec* spec : rovivev::manifest::all()) {
        if (category_of(spec->category) != key || others->names.contains(spec->kind))
            continue;
        if (spec->kind.starts_with("faust/") && !is_built_in_faust(spec->kind))
            continue;
        if (auto name = listed_name(*spec))
            rows.push_back({spec, std::move(*name)});
    }
    // custom takes in each offered composite, so one with another known category is listed twice,
    // there and in its own group. search_modules drops the extra one.
    for (const rovivev::composite::CompositeDef& def : offered)
        if (key == "custom" || composite_category(def) == key)
            rows.push_back({&def, def.name});
    // false sorts before true, which puts legacy rows after the others.
    sort_by(rows, [](const Row& r) { return std::make_pair(r.legacy(), kelplugin::text::ascii_lower(r.name)); });
    return rows;
}

std::vector<MenuGroup> menu_groups(std::span<const rovivev::composite::CompositeDef> offered) {
    std::vector<MenuGroup> list;
    for (const Group& g : groups) {
        std::vector<Row> rows = modules_in(g.key, offered);
        if (rows.empty())
            continue;
        list.push_back({g.key == "custom" ? std::string_view("Composite Modules") : g.heading,
                        std::move(rows)});
    }
    return list;
}

} // namespace kelplugin::editor::patch
