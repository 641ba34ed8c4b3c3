/*
 * Finds a row by type number in the compiled-in table or, while a ScopedTable lives, in the rows
 * handed to it. Either must be sorted by id for the binary search.
 */
#include "rovivev/g2types/g2types.hpp"

#include "g2types/rows.hpp"

#include <algorithm>

namespace rovivev::g2types {

namespace {

std::span<const G2Type>& override_rows() {
    static std::span<const G2Type> rows;
    return rows;
}

} // namespace

std::span<const G2Type> table() {
    std::span<const G2Type> o = override_rows();
    return o.data() != nullptr ? o : rows();
}

std::optional<Found> g2_type(std::uint8_t id) {
    std::span<const G2Type> t = table();
    auto it = std::lower_bound(t.begin(), t.end(), id,
                               [](const G2Type& row, std::uint8_t v) { return row.id < v; });
    if (it == t.end() || it->id != id)
        return std::nullopt;
    return Found{&*it, static_cast<std::size_t>(it - t.begin())};
}

// The earlier override is kept so that nested scopes can each put back what they found.
ScopedTable::ScopedTable(std::span<const G2Type> rows) : previous_(override_rows()) {
    override_rows() = rows;
}

ScopedTable::~ScopedTable() {
    override_rows() = previous_;
}

} // namespace rovivev::g2types
