#pragma once

// RIFF/WAVE files held whole in memory: one chunk walker and two readers on top
// of it, one for sample playback and one for single-cycle wavetable frames.
// Nothing here touches the disk, and no file content can make it read outside
// the bytes it was given.

#include "rovivev/result.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovivev::modules::kel::wav {

using Bytes = std::span<const std::uint8_t>;

// What the chunk walker found.
struct WavLayout {
    Bytes data; // the data chunk's bytes that lie inside the file
    unsigned channels = 0;
    unsigned bits = 0;
    std::uint16_t format = 0; // the sub-format's tag for extensible files
    std::uint32_t rate = 0;
    std::optional<std::uint64_t> frame_size; // wavetable frame size from "clm " or "srge"
};

// Decoded interleaved samples, one or two channels.
struct Audio {
    std::vector<float> samples;
    unsigned channels = 1;
    float rate = 0.0f;
};

// One stored sample decoded to float; none for an encoding that is not read.
// `bytes` must hold at least bits / 8 bytes, else none.
std::optional<float> sample(unsigned bits, unsigned format, Bytes bytes);

Result<WavLayout, std::string> chunks(Bytes file);

// The first one or two channels, interleaved. At most `max_frames` frames are
// decoded, so that a caller that keeps only a part never holds the rest.
Result<Audio, std::string>
audio(Bytes file, std::uint64_t max_frames = std::numeric_limits<std::uint64_t>::max());

// The first channel cut into 1 to 256 frames of one length.
Result<std::vector<std::vector<float>>, std::string> frames(Bytes file);

} // namespace rovivev::modules::kel::wav
