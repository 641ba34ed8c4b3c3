/*
 * Cuts the first channel of a WAV file into equal wavetable frames, at most 256 of them. The frame
 * length comes from the file's own hint when it fits, otherwise from the number of samples.
 */
#include "rovivev/modules/kel/wav.hpp"

#include "modules/kel/wav/decode.hpp"

namespace rovivev::modules::kel::wav {

namespace {

constexpr std::uint64_t max_frames = 256;

// The length of one wavetable frame for n samples, or none when nothing fits.
std::optional<std::uint64_t> frame_length(std::uint64_t n, std::optional<std::uint64_t> given) {
    // A hint outside 8 to n is ignored, and the length is chosen as if there were none.
    if (given && *given >= 8 && *given <= n)
        return *given;
    if (n % 2048 == 0)
        return 2048;
    // The order matters: 4096 samples are two frames of 2048, 1024 or 3000 are a single cycle, and
    // 9216 become nine frames of 1024.
    if (n <= 8192)
        return n;
    for (std::uint64_t size : {1024u, 512u, 256u})
        if (n % size == 0)
            return size;
    return std::nullopt;
}

} // namespace

Result<std::vector<std::vector<float>>, std::string> frames(Bytes file) {
    auto layout = chunks(file);
    if (!layout)
        return fail(layout.error());
    const WavLayout& w = *layout;

    const std::uint64_t n = w.data.size() / frame_bytes(w);
    if (n < 8)
        return fail(std::string("too short for a wavetable"));
    const auto length = frame_length(n, w.frame_size);
    if (!length)
        return fail(std::to_string(n) + " samples: not whole frames of 2048, 1024, 512 or 256, " +
                    "nor one cycle of up to 8192");
    const std::uint64_t size = *length;
    // With a given size, samples after the last whole frame are dropped.
    const std::uint64_t total = n / size;
    const std::uint64_t taken = total <= max_frames ? total : max_frames;

    // Only the frames that are kept are decoded.
    std::vector<std::vector<float>> out(static_cast<std::size_t>(taken));
    for (std::uint64_t i = 0; i < taken; ++i) {
        // Spreads the choice evenly and keeps the first and last frames: of 511, frame i comes
        // from 2 * i, ending at 510.
        const std::uint64_t source = total <= max_frames ? i : i * (total - 1) / (max_frames - 1);
        auto& frame = out[static_cast<std::size_t>(i)];
        frame.resize(static_cast<std::size_t>(size));
        for (std::uint64_t j = 0; j < size; ++j)
            frame[static_cast<std::size_t>(j)] =
                decoded(w, static_cast<std::size_t>(source * size + j), 0);
    }
    return out;
}

} // namespace rovivev::modules::kel::wav
