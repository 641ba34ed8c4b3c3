#include "g2types/rows.hpp"

namespace rovivev::g2types {

namespace {

// Only the rows needed so far; every row of the table belongs here, by type
// number.
constexpr G2Type table_rows[] = {
    {"Name", "Name", 126, 0, 0, 0, 0},
};

} // namespace

std::span<const G2Type> rows() {
    return table_rows;
}

} // namespace rovivev::g2types
