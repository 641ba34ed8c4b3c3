#pragma once

// The composite definitions kept as ".json" files in the modules folder, read
// anew on every call, each file with its definition or why it does not read.

#include "rovivev/composite/composite.hpp"

#include <dirent.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelplugin::editor::patch {

struct LibraryFile {
    std::string name; // the whole file name, invalid UTF-8 replaced
    std::variant<rovivev::composite::CompositeDef, std::string> outcome; // or an error text
};

// Files over this size are not read.
inline constexpr std::uintmax_t max_definition_bytes = std::uintmax_t{16} << 20;

// How the next entry of an open folder is read: the system's readdir, or a
// stand-in in tests. Null with errno set is an entry that could not be read.
using ReadEntry = dirent* (*)(DIR*);

// The files of the modules folder whose extension is "json" in any case,
// ordered by lower-cased name; empty without a folder or when it cannot be
// listed. An entry that cannot be read while listing is skipped and the
// listing goes on. Only regular files are read, never waiting on one.
std::vector<LibraryFile> read_library(const std::optional<std::filesystem::path>& folder,
                                      ReadEntry read_entry = &::readdir);
// The same for the modules folder of the settings.
std::vector<LibraryFile> read_library();

} // namespace kelplugin::editor::patch
