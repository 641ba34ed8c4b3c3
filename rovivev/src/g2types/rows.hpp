#pragma once

#include "rovivev/g2types/g2types.hpp"

namespace rovivev::g2types {

// The compiled-in rows of the legacy type table, sorted by type number.
std::span<const G2Type> rows();

} // namespace rovivev::g2types
