#pragma once

// Writing interleaved 32-bit float samples as a WAV file: a RIFF header, an
// 18-byte IEEE float format chunk, a fact chunk and the data, little-endian.
// The RIFF sizes are 32-bit counts, so a file holds a little under 4 GiB of
// samples; more is refused, never cut.

#include "kelplugin/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kel_render {

inline constexpr std::size_t wav_header_bytes = 58;

// The most frames of `channels` channels a float WAV file holds: the RIFF
// size counts the data and the 50 header bytes after it.
inline constexpr std::uint64_t wav_max_frames(std::uint16_t channels) {
    return channels == 0 ? 0
                         : (std::uint64_t{0xFFFFFFFF} - (wav_header_bytes - 8)) / (4u * channels);
}

// The header of a file of `frames` frames; none when a WAV file can't hold them.
inline std::optional<std::array<std::uint8_t, wav_header_bytes>>
wav_header(std::uint64_t frames, std::uint16_t channels, std::uint32_t rate) {
    if (channels == 0 || frames > wav_max_frames(channels))
        return std::nullopt;
    const auto data_bytes = static_cast<std::uint32_t>(frames * channels * 4u);
    std::array<std::uint8_t, wav_header_bytes> out{};
    std::size_t at = 0;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char* four) {
        for (int i = 0; i < 4; ++i)
            out[at++] = static_cast<std::uint8_t>(four[i]);
    };
    tag("RIFF");
    put(static_cast<std::uint32_t>(wav_header_bytes - 8) + data_bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(18, 4);
    put(3, 2); // IEEE float
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 4u, 4);
    put(channels * 4u, 2);
    put(32, 2);
    put(0, 2);
    tag("fact");
    put(4, 4);
    put(static_cast<std::uint32_t>(frames), 4);
    tag("data");
    put(data_bytes, 4);
    return out;
}

namespace wav_detail {

// The temporary file being written beside the target, if any.
inline std::mutex unfinished_lock;
inline std::filesystem::path unfinished;

inline void set_unfinished(std::filesystem::path path) {
    std::lock_guard lock(unfinished_lock);
    unfinished = std::move(path);
}

// The samples as the file holds them, little-endian: their own bytes on a
// little-endian machine, a copy elsewhere.
inline std::span<const std::uint8_t> little_endian(std::span<const float> samples,
                                                   std::vector<std::uint8_t>& copy) {
    if constexpr (std::endian::native == std::endian::little)
        return {reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes()};
    copy.resize(samples.size_bytes());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &samples[i], 4);
        for (std::size_t b = 0; b < 4; ++b)
            copy[4 * i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    return copy;
}

// A device or a pipe under the name (/dev/null, a terminal) is written
// straight; it can't be replaced.
inline std::optional<std::string> write_straight(const std::filesystem::path& path,
                                                 kelplugin::Pieces pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    int code = kelplugin::write_all(fd, pieces);
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0)
        return std::nullopt;
    return std::strerror(code);
}

// The name a link leads to, link after link, where the file is written
// (a link that leads nowhere names the file it makes); the name itself when
// it is no link.
inline std::filesystem::path through_links(std::filesystem::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, ec); ++hops) {
        const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        if (ec)
            break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

} // namespace wav_detail

// Removes the file being written, if any: for an end by a signal, so that
// nothing half-written stays beside the target.
inline void remove_unfinished() {
    std::lock_guard lock(wav_detail::unfinished_lock);
    if (!wav_detail::unfinished.empty())
        ::unlink(wav_detail::unfinished.c_str());
}

// Writes `samples`, frames of `channels` interleaved, as the WAV file at
// `path`; why it couldn't, in the system's words where the system refused,
// or none. A WAV file that can't hold them is refused before anything is
// written. The file is written whole under a fresh name beside the target,
// synced, and only then renamed over it (through a link, over the file the
// link names): a failed write (a full disk) leaves no part of a file and
// whatever the name held before as it was. A file there that may not be
// written is refused as opening it would be.
inline std::optional<std::string> write_wav(const std::string& path, std::span<const float> samples,
                                            std::uint16_t channels, std::uint32_t rate) {
    const auto header = wav_header(channels ? samples.size() / channels : 0, channels, rate);
    if (!header || samples.size() % channels != 0)
        return "a WAV file can't hold " + std::to_string(samples.size()) + " samples of " +
               std::to_string(channels) + " channels";
    std::vector<std::uint8_t> copy;
    const std::span<const std::uint8_t> pieces[] = {*header,
                                                    wav_detail::little_endian(samples, copy)};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return std::strerror(EISDIR);
        if (!S_ISREG(st.st_mode))
            return wav_detail::write_straight(path, pieces);
        if (::access(path.c_str(), W_OK) != 0)
            return std::strerror(errno);
    }
    const std::filesystem::path target = wav_detail::through_links(path);
    const std::filesystem::path temporary = kelplugin::temporary_beside(target);
    wav_detail::set_unfinished(temporary);
    std::optional<std::string> why = kelplugin::write_temporary_at(temporary, target, pieces);
    if (!why && ::rename(temporary.c_str(), target.c_str()) != 0) {
        why = std::string("cannot replace the file: ") + std::strerror(errno);
        ::unlink(temporary.c_str());
    }
    wav_detail::set_unfinished({});
    return why;
}

} // namespace kel_render
