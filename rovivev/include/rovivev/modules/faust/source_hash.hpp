#pragma once

// Identity of a Faust source text, so that a script whose source equals the one
// a compiled-in kind was generated from can be recognised.

#include <cstdint>
#include <optional>
#include <string_view>

namespace rovivev::modules::faust {

// 64-bit FNV-1a of the source after CR LF became LF and white space was cut
// from the end of the whole text.
std::uint64_t source_hash(std::string_view source);

// The hash of the source a compiled-in Faust kind was generated from; none for
// any other kind (the kind must match exactly, case included).
std::optional<std::uint64_t> compiled_from(std::string_view kind);

} // namespace rovivev::modules::faust
