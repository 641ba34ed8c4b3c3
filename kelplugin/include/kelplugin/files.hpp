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
// words for why in `error` when given. Only a regular file is read: a pipe, a
// device, a socket or a folder under the name is refused at once ("not a
// regular file"), never waited on.
std::optional<std::string> read_file(const std::filesystem::path& path,
                                     std::string* error = nullptr);

// A fresh name beside `path`: the name with ".", `tag`, "-" and 16 random
// hexadecimal digits; of a name too long to take all that and stay within
// the longest name its file system takes, as much as fits, cut where a
// character begins.
std::filesystem::path beside(const std::filesystem::path& path, std::string_view tag);
// A fresh name beside `path` for a file that will replace it: the name with
// ".tmp-" and 16 random hexadecimal digits (cut as `beside` cuts it).
std::filesystem::path temporary_beside(const std::filesystem::path& path);

// Every file the products replace is written here. The bytes go to a new
// file under a fresh temporary name beside the target (`temporary_beside`),
// created exclusively: never through a link, never into a pipe or anything
// else already there. A new file gets `mode` before the umask; one that
// replaces a regular file keeps that file's permissions (for a private
// `mode`, one without group or other bits, never more than the owner's). It
// is synced to disk and renamed over the target, so a reader sees the old or
// the new content, never a part, and a link in the target's place is
// replaced, not followed. On failure the temporary file is removed and the
// old file is left as it was.
bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                std::string* error = nullptr, mode_t mode = 0666);
inline bool write_text(const std::filesystem::path& path, std::string_view text,
                       std::string* error = nullptr, mode_t mode = 0666) {
    return write_file(path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                      error, mode);
}

// The first half of write_file: the bytes in the new file `temporary`
// (created exclusively, synced), with the permissions a replacement of
// `target` gets; the error text, or none. The caller renames it into place.
std::optional<std::string> write_temporary_at(const std::filesystem::path& temporary,
                                              const std::filesystem::path& target,
                                              std::span<const std::uint8_t> bytes,
                                              mode_t mode = 0666);

// Bytes given in pieces, written one after another: a large file's header
// and body need no copy to join them.
using Pieces = std::span<const std::span<const std::uint8_t>>;
std::optional<std::string> write_temporary_at(const std::filesystem::path& temporary,
                                              const std::filesystem::path& target, Pieces pieces,
                                              mode_t mode = 0666);
// Writes every piece to the descriptor in turn, however the system splits
// the writes; 0, or the errno of the write that failed.
int write_all(int fd, Pieces pieces);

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
