#pragma once

// Writing interleaved 32-bit float samples as a WAV file.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kel_render {

// The whole file: RIFF header, an 18-byte IEEE float format chunk, a fact
// chunk and the data, little-endian.
inline std::vector<std::uint8_t> float_wav(const std::vector<float>& samples,
                                           std::uint16_t channels, std::uint32_t rate) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 4);
    std::vector<std::uint8_t> out(58 + static_cast<std::size_t>(data_bytes));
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
    put(50 + data_bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(18, 4);
    put(3, 2); // IEEE float
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 4, 4);
    put(channels * 4u, 2);
    put(32, 2);
    put(0, 2);
    tag("fact");
    put(4, 4);
    put(static_cast<std::uint32_t>(channels ? samples.size() / channels : 0), 4);
    tag("data");
    put(data_bytes, 4);
    for (float s : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &s, 4);
        put(bits, 4);
    }
    return out;
}

inline bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace kel_render
