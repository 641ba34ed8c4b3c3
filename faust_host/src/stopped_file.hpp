#pragma once

// The texts whose compile was stopped, kept in a file of the data folder
// (faust_stopped.json) so that later starts don't compile them again:
//     {"stopped": [{"hash": "<16 hex digits>", "bytes": "<16 hex digits>",
//                   "name": "A1", "note": "...", "library": "libfaust 2.54.9 (...)"}]}
// Several processes (the program, plug-ins in hosts, the render tool) may
// share the file; each adds its entries under a lock.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace faust_host {

struct Stopped {
    std::uint64_t hash = 0; // of the text (rovivev::modules::faust::source_hash)
    // The 64-bit FNV-1a of the file's bytes exactly (kelplugin::fnv1a), so
    // that any change of the file counts; entries written before it was kept
    // have none.
    std::optional<std::uint64_t> bytes;
    std::string name; // what it was compiled under
    std::string note; // why it was stopped
    // The libfaust whose own stop it was (a crash, its memory), as
    // compiler::library_named names it: the entry holds for that one alone.
    // None for a stop of the script's own, and in entries of earlier
    // versions.
    std::optional<std::string> library;

    bool same_text(const Stopped& o) const {
        return name == o.name && (bytes && o.bytes ? *bytes == *o.bytes : hash == o.hash);
    }
};

// The most entries the file keeps; the oldest go first.
inline constexpr std::size_t most_stopped = 256;

// The file's entries; none when it is missing or doesn't read.
std::vector<Stopped> read_stopped(const std::filesystem::path& file);
// Adds the entry to those of the file (another process may have added its
// own), holding the file's lock, and writes it whole under another name
// first; why that failed, or none.
std::optional<std::string> add_stopped(const std::filesystem::path& file, const Stopped& entry);

} // namespace faust_host
