#pragma once

#include <filesystem>

namespace kelplugin::library {

// Renames `from` to `to` only when nothing is at `to`: 1 when moved, 0 when
// `to` is taken, -1 on any other failure (errno tells why).
int move_new(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kelplugin::library
