/*
 * Works out the text shown for module kinds, specs and placed modules, and tells whether a
 * module's name is just its type's title plus a number. A placed module tries the legacy type
 * table first, then its composite definition, and last the kind string without its family
 * prefixes. The name test compares against that same title, so changing the title order also
 * changes which names pass it.
 */
#include "kelplugin/editor/patch/titles.hpp"

#include "rovivev/composite/composite.hpp"
#include "rovivev/g2types.hpp"
#include "ruvazidiv/names.hpp"

#include <algorithm>
#include <array>

namespace kelplugin::editor::patch {

namespace {

// Family prefixes that a display name leaves out, in the order they come off.
constexpr std::array<std::string_view, 5> families{"custom/", "faust/", "native/", "kel/",
                                                   "composite/"};

} // namespace

std::string_view short_name(std::string_view kind) {
    if (auto native = ruvazidiv::split_native(kind))
        return native->name;
    // Each prefix comes off at most once, in array order: "custom/faust/x" becomes "x", but
    // "faust/custom/x" stops at "custom/x".
    for (std::string_view family : families)
        if (kind.starts_with(family))
            kind.remove_prefix(family.size());
    return kind;
}

std::string spec_title(const rovivev::spec::Spec& spec) {
    if (spec.legacy)
        if (auto t = rovivev::g2types::g2_type(spec.legacy_type))
            return std::string(t->row.title);
    return std::string(short_name(spec.kind));
}

std::string type_title(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& m) {
    if (m.type_id)
        if (auto t = rovivev::g2types::g2_type(*m.type_id))
            return std::string(t->row.title);
    if (const rovivev::composite::CompositeDef* def = patch.composite(m.kind))
        return rovivev::composite::instance_title(def->name);
    return std::string(short_name(m.kind));
}

bool named_by_type(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& m) {
    if (m.name.empty())
        return true;
    std::string title = type_title(patch, m);
    std::string_view name = m.name;
    // With the title "Osc", the name "Osc12" passes, while "Osc" alone and "Osc 2" do not.
    if (name.size() <= title.size() || !name.starts_with(title))
        return false;
    std::string_view tail = name.substr(title.size());
    return std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace kelplugin::editor::patch
