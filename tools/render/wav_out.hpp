#pragma once

// Writing interleaved 32-bit float samples as a WAV file: a RIFF header, an
// 18-byte IEEE float format chunk, a fact chunk and the data, little-endian.
// The RIFF sizes are 32-bit counts, so a file holds a little under 4 GiB of
// samples; more is refused, never cut.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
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

// Writes `samples`, frames of `channels` interleaved, as the WAV file at
// `path`, a piece at a time; false when a WAV file can't hold them (nothing
// is written then) or the file can't be written.
inline bool write_wav(const std::string& path, std::span<const float> samples,
                      std::uint16_t channels, std::uint32_t rate) {
    const auto header = wav_header(channels ? samples.size() / channels : 0, channels, rate);
    if (!header || samples.size() % channels != 0)
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(header->data()),
               static_cast<std::streamsize>(header->size()));
    std::vector<char> piece(4 * 4096);
    for (std::size_t from = 0; from < samples.size() && file; from += piece.size() / 4) {
        const std::size_t n = std::min(piece.size() / 4, samples.size() - from);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &samples[from + i], 4);
            for (std::size_t b = 0; b < 4; ++b)
                piece[4 * i + b] = static_cast<char>(bits >> (8 * b));
        }
        file.write(piece.data(), static_cast<std::streamsize>(4 * n));
    }
    file.close();
    return static_cast<bool>(file);
}

} // namespace kel_render
