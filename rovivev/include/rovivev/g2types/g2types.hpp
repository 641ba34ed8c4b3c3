#pragma once

// The table of legacy module types: one row per type, sorted by type number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rovivev::g2types {

struct G2Type {
    std::string_view name;  // the kind a legacy module of this type carries
    std::string_view title; // the name shown on its panel
    std::uint8_t id = 0;    // the type number, a legacy module's `type_id`
    std::uint8_t inputs = 0;
    std::uint8_t outputs = 0;
    std::uint8_t params = 0;
    std::uint8_t modes = 0;
};

// The whole table, sorted by `id` without repeats.
std::span<const G2Type> table();

struct Found {
    const G2Type* row;
    std::size_t index; // position in table()
};

// Binary search on the type number.
std::optional<Found> g2_type(std::uint8_t id);

// Puts another table in force for its lifetime (sorted by id). Meant for tests.
class ScopedTable {
public:
    explicit ScopedTable(std::span<const G2Type> rows);
    ~ScopedTable();
    ScopedTable(const ScopedTable&) = delete;
    ScopedTable& operator=(const ScopedTable&) = delete;

private:
    std::span<const G2Type> previous_;
};

} // namespace rovivev::g2types
