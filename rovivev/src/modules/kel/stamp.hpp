#pragma once

// The state of one file as far as change detection needs it: its size and its
// modification time to the nanosecond.

#include "rovivev/modules/kel/file_time.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace rovivev::modules::kel {

// Size and time of a regular file (links followed); none when it is missing, not
// a regular file, or its metadata cannot be read. `time` is none when the system
// cannot give it.
struct FileState {
    std::uintmax_t size = 0;
    std::optional<FileTime> time;
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> file_state(const std::filesystem::path& path);

} // namespace rovivev::modules::kel
