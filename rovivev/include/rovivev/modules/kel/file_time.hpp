#pragma once

#include <cstdint>

namespace rovivev::modules::kel {

// A file's modification time to the nanosecond, in seconds since 1970.
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;
    bool operator==(const FileTime&) const = default;
};

} // namespace rovivev::modules::kel
