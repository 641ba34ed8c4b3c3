/*
 * Builds a patch's plain structs from positional arguments, so a test can write a module or cable
 * as one expression; fields not set here stay as the struct initializes them.
 */
#pragma once

// Modules and cables of patches that tests write out in code.

#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rovivev::testkit {

inline patch::ModuleInst module(std::uint32_t id, std::string kind,
                                std::vector<float> params = {}) {
    patch::ModuleInst m;
    m.id = id;
    m.kind = std::move(kind);
    m.params = std::move(params);
    return m;
}

// Nothing is checked here: a cable may name a module or port the patch lacks.
inline patch::CableSpec cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                              std::uint64_t to_port) {
    patch::CableSpec c;
    c.from = from;
    c.from_port = from_port;
    c.to = to;
    c.to_port = to_port;
    return c;
}

} // namespace rovivev::testkit
