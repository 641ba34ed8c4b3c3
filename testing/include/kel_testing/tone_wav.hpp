#pragma once

// A sine tone as a mono 16-bit WAV file, for tests that hand the products a
// sample to play.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace kel_testing {

struct Tone {
    double hertz = 440.0;
    double amplitude = 0.5; // 0 to 1 of full scale
    double seconds = 1.0;
    std::uint32_t rate = 48000;
};

inline std::vector<std::uint8_t> tone_wav(const Tone& t) {
    const auto frames = static_cast<std::uint32_t>(t.seconds * t.rate);
    std::vector<std::uint8_t> out(44 + 2 * static_cast<std::size_t>(frames));
    std::size_t at = 0;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const auto tag = [&](const char* four) {
        for (int i = 0; i < 4; ++i)
            out[at++] = static_cast<std::uint8_t>(four[i]);
    };
    tag("RIFF");
    put(36 + 2 * frames, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // integer PCM
    put(1, 2); // mono
    put(t.rate, 4);
    put(2 * t.rate, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(2 * frames, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = t.amplitude * std::sin(2 * std::numbers::pi * t.hertz * i / t.rate);
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))), 2);
    }
    return out;
}

// Writes the tone under a temporary name first and then renames it, so that
// a program watching the file never reads half of it.
inline bool write_tone(const std::filesystem::path& path, const Tone& t) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::path part = path;
    part += ".part";
    const std::vector<std::uint8_t> bytes = tone_wav(t);
    {
        std::ofstream file(part, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    return !ec;
}

} // namespace kel_testing
