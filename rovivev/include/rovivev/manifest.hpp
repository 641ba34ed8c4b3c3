#pragma once

// Finding the spec of a module kind: run-time kinds first, then the built-in
// table, then the fallback specs of the built-in native modules.

#include "rovivev/spec/spec.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace rovivev::manifest {

// The first spec of the static table with this kind, else the fallback spec of
// the built-in native module with this exact kind, else null. Takes no lock.
const spec::Spec* built_in(std::string_view kind);

// The registered run-time kind of this name, else built_in(kind).
const spec::Spec* spec(std::string_view kind);

// The fallback specs of the 15 built-in native modules, in their fixed order.
std::span<const spec::Spec> native_fallbacks();

} // namespace rovivev::manifest

namespace rovivev::external {

// The current replacement of a run-time kind that has gone out of use
// ("native/EQ" -> "native/Kelvane/EQ"), or none.
std::optional<std::string_view> renamed(std::string_view kind);

} // namespace rovivev::external
