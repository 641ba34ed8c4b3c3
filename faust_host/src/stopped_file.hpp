#pragma once

// The texts whose compile was stopped, kept in a file of the data folder
// (faust_stopped.json) so that later starts don't compile them again:
//     {"stopped": [{"hash": "<16 hex digits>", "name": "A1", "note": "..."}]}

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace faust_host {

struct Stopped {
    std::uint64_t hash = 0; // of the text (rovivev::modules::faust::source_hash)
    std::string name;       // what it was compiled under
    std::string note;       // why it was stopped

    bool same_text(const Stopped& o) const { return hash == o.hash && name == o.name; }
};

// The most entries the file keeps; the oldest go first.
inline constexpr std::size_t most_stopped = 256;

// The file's entries; none when it is missing or doesn't read.
std::vector<Stopped> read_stopped(const std::filesystem::path& file);
// Adds the entry to those of the file (another process may have added its
// own) and writes it whole under another name first; false when that failed.
bool add_stopped(const std::filesystem::path& file, const Stopped& entry);

} // namespace faust_host
