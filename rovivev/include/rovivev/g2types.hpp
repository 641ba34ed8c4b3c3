#pragma once

// The legacy module types by their type numbers: the facts about a type that
// do not depend on a kind being built.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rovivev::g2types {

struct G2Type {
    std::string_view name;  // the kind name in patches and the built-in table
    std::string_view title; // the instrument's own module name
    std::uint8_t id = 0;
    std::uint8_t inputs = 0;
    std::uint8_t outputs = 0;
    std::uint8_t params = 0;
    std::uint8_t modes = 0;
    std::uint8_t height = 0; // panel height in grid rows
    bool has_on = false;
    std::uint8_t on_param = 0;

    // A label module: no jacks, knobs or modes.
    bool is_label() const { return inputs == 0 && outputs == 0 && params == 0 && modes == 0; }
};

struct Found {
    const G2Type& row;
    std::size_t position;
};

// All rows in ascending order of id (the compiled-in table, or the one a
// ScopedTable puts in force).
std::span<const G2Type> types();

// The row with this type number and its position, or none.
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
