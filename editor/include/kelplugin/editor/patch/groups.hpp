#pragma once

// The 15 groups that every module kind on offer belongs to, and the rows of
// one group: the catalogue's kinds and the composite definitions on offer,
// modern kinds first, each half by lower-cased name.

#include "rovivev/composite/composite.hpp"
#include "rovivev/spec/spec.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelplugin::editor::patch {

struct Group {
    std::string_view key;
    std::string_view heading;
};

// In their fixed order; "custom" is last.
inline constexpr std::array<Group, 15> groups = {{
    {"io", "In/Out"},
    {"osc", "Oscillators"},
    {"lfo", "LFOs"},
    {"env", "Envelopes"},
    {"filter", "Filters"},
    {"mixer", "Mixers"},
    {"level", "Level"},
    {"switch", "Switches"},
    {"logic", "Logic"},
    {"seq", "Sequencers"},
    {"random", "Random"},
    {"note", "Notes"},
    {"shaper", "Shapers"},
    {"fx", "Effects"},
    {"custom", "Composite"},
}};

// The category itself when it is one of the keys, else "custom".
std::string_view category_of(std::string_view category);
std::string_view composite_category(const rovivev::composite::CompositeDef& def);
// The key's heading; "Composite" for any text that is no key.
std::string_view group_name(std::string_view key);
// The key's heading in the Faust and other makers' lists: "Other" for "custom".
std::string_view maker_group_name(std::string_view key);
// The key's position in the table; that of "custom" for any other text.
std::size_t group_index(std::string_view key);

// What picking a list entry adds: a module kind or a composite definition
// among those on offer.
using Offer = std::variant<const rovivev::spec::Spec*, const rovivev::composite::CompositeDef*>;

struct Row {
    Offer offer;
    std::string name;
    // A legacy module kind (composite definitions never are).
    bool legacy() const;
};

// The name a catalogue kind is listed under: the legacy type's title, the
// module name of a native kind, the kind without "kel/", "faust/" or
// "native/"; none for other kinds, which are not listed.
std::optional<std::string> listed_name(const rovivev::spec::Spec& spec);

// The rows of one group in display order.
std::vector<Row> modules_in(std::string_view key,
                            std::span<const rovivev::composite::CompositeDef> offered);

// The groups of the add-module menu: every group with rows, in table order,
// headed "Composite Modules" for "custom".
struct MenuGroup {
    std::string_view heading;
    std::vector<Row> rows;
};
std::vector<MenuGroup> menu_groups(std::span<const rovivev::composite::CompositeDef> offered);

} // namespace kelplugin::editor::patch
