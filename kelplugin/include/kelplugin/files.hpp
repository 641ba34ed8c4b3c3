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

// A fresh name beside `path` for a file that will replace it: the name with
// ".tmp-" and 16 random hexadecimal digits.
std::filesystem::path temporary_beside(const std::filesystem::path& path);

// Every file the products replace is written here. The bytes go to a new
// file under a fresh temporary name beside the target (`temporary_beside`),
// created exclusively with `mode` before the umask: never through a link,
// never into a pipe or anything else already there. It is synced to disk and
// renamed over the target, so a reader sees the old or the new content, never
// a part, and a link in the target's place is replaced, not followed. On
// failure the temporary file is removed and the old file is left as it was.
bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                std::string* error = nullptr, mode_t mode = 0666);
inline bool write_text(const std::filesystem::path& path, std::string_view text,
                       std::string* error = nullptr, mode_t mode = 0666) {
    return write_file(path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                      error, mode);
}

// How a file gets a second name; ::link outside tests.
using LinkCall = int (*)(const char* from, const char* to);

// Writes the bytes as the new file `target`; a file of that name is never
// replaced (`exists` is then set). The bytes go to a fresh temporary file
// beside it first, as for `write_file`, which is then linked under the name,
// so a reader never sees half a file. Where the filesystem has no hard links
// (FAT and exFAT drives, some network mounts), the name is created
// exclusively and written instead. The error text, or none when written.
std::optional<std::string> write_new_file(const std::filesystem::path& target,
                                          std::span<const std::uint8_t> bytes, bool& exists,
                                          LinkCall link_call = nullptr);
inline std::optional<std::string> write_new_file(const std::filesystem::path& target,
                                                 std::string_view text, bool& exists,
                                                 LinkCall link_call = nullptr) {
    return write_new_file(
        target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), exists,
        link_call);
}

} // namespace kelplugin
