#pragma once

// Installing one downloaded package (patch, Faust or compiled module, bundle,
// composite) with its tables and required modules, under safe unique names,
// and recording it in the local index.

#include "kelplugin/library/changes.hpp"
#include "kelplugin/library/client.hpp"
#include "kelplugin/library/index.hpp"
#include "kelplugin/modules.hpp"

#include "rovivev/composite/composite.hpp"

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelplugin::library {

// Installs the package; gives the path of what was installed. Module builds
// are trusted when signed by one of `keys`.
Result<fs::path> install_with(const Library& library, const Package& package,
                              std::string_view author_id, const Places& places, bool replace,
                              std::span<const ruvazidiv::TrustedKey> keys);
// install_with the system's trusted keys.
Result<fs::path> install_with(const Library& library, const Package& package,
                              std::string_view author_id, const Places& places,
                              bool replace = false);

using Table = std::pair<PackageFile, std::string>;      // the file and its bytes
using PathChange = std::pair<std::string, std::string>; // the package's path, the one used

struct PlacedTables {
    std::vector<InstalledFile> files;
    std::vector<PathChange> changes;
};

// Downloads the package's tables in order; the first failure ends it.
Result<std::vector<Table>> fetch_tables(const Library& library, std::span<const PackageFile> files);
// Writes the tables into the modules folder where they fit, through `changes`.
Result<PlacedTables> put_tables(std::span<const Table> tables, const Package& package,
                                const fs::path& modules, std::span<const Installed> entries,
                                Changes& changes);
// The place of a table's relative path in the modules folder, or the refusal.
Result<fs::path> table_place(const fs::path& modules, std::string_view relative);
// The patch or composite text with the "file" of each module (but sample
// players) moved along the path changes; written again, keys sorted.
Result<std::string> repoint(std::string_view text, std::span<const PathChange> changes);
// A name made safe as a file name; `fallback` when nothing is left.
std::string file_name(std::string_view name, std::string_view fallback);
// The SHA-256 digests of the outside maker's factory patch files, sorted.
// The files are not to be had here, so the table is empty.
inline constexpr std::span<const std::string_view> CLAVIAS{};
// Whether the digest is one of `table` (sorted), by default CLAVIAS.
bool is_clavias(std::string_view sha256, std::span<const std::string_view> table = CLAVIAS);
// The table files that modules use (sample players aside), into `files`.
void tables_of(std::span<const rovivev::patch::ModuleInst> modules,
               std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
               std::set<std::string>& files);

} // namespace kelplugin::library
