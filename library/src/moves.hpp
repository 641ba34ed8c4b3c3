#pragma once

#include "kelplugin/library/error.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace kelplugin::library {

// Renames `from` to `to` only when nothing is at `to`: 1 when moved, 0 when
// `to` is taken, -1 on any other failure (errno tells why).
int move_new(const std::filesystem::path& from, const std::filesystem::path& to);

// The error of a write (or a rename, a folder made) that failed, said in the
// log as well.
Error failed_write(const std::filesystem::path& path, std::string_view why);
Error failed_write(const std::filesystem::path& path, std::error_code code);

} // namespace kelplugin::library
