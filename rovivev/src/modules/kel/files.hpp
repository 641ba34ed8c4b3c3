#pragma once

// File and name helpers shared by the wavetable and samples folders.

#include "rovivev/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovivev::modules::kel::files {

// The most a file may hold to be read as a WAV file: a RIFF file's sizes are 32-bit.
inline constexpr std::uintmax_t max_wav_bytes = 0xFFFFFFFFull + 8;

// The whole file, or the system's text for the failure. Files larger than
// `max_bytes` are refused with "too large for a WAV file". Allocation failures
// propagate as exceptions.
Result<std::vector<std::uint8_t>, std::string> read_whole(const std::filesystem::path& path,
                                                          std::uintmax_t max_bytes = max_wav_bytes);

// The folder joined with each "/"-separated piece of `name`; none when a piece
// is empty, "." or "..", or holds "\" or ":", so a name never leaves the folder.
std::optional<std::filesystem::path> confined(const std::filesystem::path& folder,
                                              std::string_view name);

bool valid_utf8(std::string_view text);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy(std::string_view text);

// Calls f with each entry of a folder; an unreadable folder has none and
// entries that fail are skipped.
template <class F> void each_entry(const std::filesystem::path& dir, F&& f) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec))
        f(*it);
}

// `text` decoded as UTF-8, each invalid sequence read as U+FFFD.
std::u32string code_points(std::string_view text);

// The Unicode lower-case form (root locale), as UTF-8.
std::string lower(std::string_view text);

// True when the text after the last dot (a leading dot not counting) is "wav"
// in any letter case.
bool wav_extension(std::string_view file_name);

// The file name without its extension (the same rule for the dot).
std::string_view stem(std::string_view file_name);

} // namespace rovivev::modules::kel::files
