/*
 * Decodes a WAV file into interleaved float samples, after chunks() has found the format and the
 * data. Parse errors are passed on, and files without one whole frame or a sample rate are
 * refused.
 */
#include "rovivev/modules/kel/wav.hpp"

#include "modules/kel/wav/decode.hpp"

#include <algorithm>

namespace rovivev::modules::kel::wav {

Result<Audio, std::string> audio(Bytes file, std::uint64_t max_frames) {
    auto layout = chunks(file);
    if (!layout)
        return fail(layout.error());
    const WavLayout& w = *layout;

    // Bytes of an incomplete last frame are dropped. chunks() ensures the divisor is not 0.
    const std::size_t whole = w.data.size() / frame_bytes(w);
    if (whole == 0)
        return fail(std::string("no sound in it"));
    if (w.rate == 0)
        return fail(std::string("no sample rate"));

    // Channels after the second are left out, not mixed in.
    const unsigned kept = std::min(w.channels, 2u);
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(whole, max_frames));
    Audio out;
    out.channels = kept;
    out.rate = static_cast<float>(w.rate);
    out.samples.reserve(count * kept);
    for (std::size_t f = 0; f < count; ++f)
        for (unsigned c = 0; c < kept; ++c)
            out.samples.push_back(decoded(w, f, c));
    return out;
}

} // namespace rovivev::modules::kel::wav
