#pragma once

// Whole-file reads and writes for the files the system keeps.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelplugin {

// The whole file as bytes; none when it cannot be read, with the system's
// words for why in `error` when given.
std::optional<std::string> read_file(const std::filesystem::path& path,
                                     std::string* error = nullptr);

// Writes a whole file under a unique temporary name beside it (created with
// `mode` before the umask), syncs it to disk and renames it over the old one,
// so that a reader sees the old or the new content, never a part. On failure
// the temporary file is removed and the old file is left as it was.
bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                std::string* error = nullptr, mode_t mode = 0666);
inline bool write_text(const std::filesystem::path& path, std::string_view text,
                       std::string* error = nullptr, mode_t mode = 0666) {
    return write_file(path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                      error, mode);
}

} // namespace kelplugin
