/*
 * Walks the chunks of a RIFF/WAVE file and gathers the format, a view of the sample data and an
 * optional wavetable frame size. Chunks may come in any order, unknown ones are skipped, and the
 * checks after the walk decide whether the layout is usable. The layout's data points into the
 * caller's bytes, so the file must outlive it.
 */
#include "rovivev/modules/kel/wav.hpp"

#include "modules/kel/wav/bytes.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace rovivev::modules::kel::wav {

namespace {

// The caller makes sure four bytes are there; id must have four characters.
bool is_id(Bytes b, std::size_t at, std::string_view id) {
    return std::memcmp(b.data() + at, id.data(), 4) == 0;
}

// The run of decimal digits right after the first "<!>", when it fits 64 bits.
std::optional<std::uint64_t> clm_frame_size(Bytes text) {
    static constexpr std::array<std::uint8_t, 3> mark{'<', '!', '>'};
    auto it = std::search(text.begin(), text.end(), mark.begin(), mark.end());
    if (it == text.end())
        return std::nullopt;
    it += 3;
    std::uint64_t value = 0;
    bool any = false;
    for (; it != text.end() && *it >= '0' && *it <= '9'; ++it) {
        const std::uint64_t digit = *it - '0';
        // Tests before multiplying, so nothing overflows: after 1844674407370955161 a 5 still
        // fits, a 6 does not.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return value;
}

} // namespace

Result<WavLayout, std::string> chunks(Bytes file) {
    if (file.size() < 12 || !is_id(file, 0, "RIFF") || !is_id(file, 8, "WAVE"))
        return fail(std::string("not a WAV file"));

    WavLayout layout;
    bool have_format = false;
    bool have_data = false;
    std::size_t pos = 12;
    // An odd last chunk without its padding byte leaves pos one past the end; the first test keeps
    // the subtraction from wrapping.
    while (pos <= file.size() && file.size() - pos >= 8) {
        const std::uint32_t size = le32(file, pos + 4);
        const std::size_t start = pos + 8;
        // A chunk that claims more than the file holds is cut at the end of the file.
        const Bytes body = file.subspan(start, std::min<std::size_t>(size, file.size() - start));

        if (is_id(file, pos, "fmt ")) {
            if (body.size() >= 16) {
                layout.format = le16(body, 0);
                layout.channels = le16(body, 2);
                layout.rate = le32(body, 4);
                layout.bits = le16(body, 14);
                // 0xFFFE marks the extensible format, whose actual format code is the first two
                // bytes of the subformat field at offset 24.
                if (layout.format == 0xFFFE && body.size() >= 26)
                    layout.format = le16(body, 24);
                have_format = true;
            }
        } else if (is_id(file, pos, "data")) {
            layout.data = body;
            have_data = true;
        } else if (is_id(file, pos, "clm ")) {
            // The first size found is kept; a chunk without a readable number leaves room for a
            // later one.
            if (!layout.frame_size)
                layout.frame_size = clm_frame_size(body);
        } else if (is_id(file, pos, "srge")) {
            if (!layout.frame_size && body.size() >= 8)
                layout.frame_size = le32(body, 4);
        }

        // Chunks are padded to even length: a size of 5 steps 8 + 5 + 1 = 14 bytes.
        const std::size_t step = 8 + static_cast<std::size_t>(size) + (size & 1u);
        if (step > std::numeric_limits<std::size_t>::max() - pos)
            break;
        pos += step;
    }

    if (!have_format)
        return fail(std::string("no format chunk"));
    if (!have_data)
        return fail(std::string("no sample data"));
    // Also keeps frame_bytes() above 0, which audio() and frames() divide by.
    if (layout.channels == 0 || layout.bits < 8)
        return fail(std::string("no channels"));
    static constexpr std::array<std::uint8_t, 8> dummy{};
    // A trial conversion of zero bytes shows whether this pairing of bits and format can be read
    // at all.
    if (!sample(layout.bits, layout.format, dummy))
        return fail("samples stored as format " + std::to_string(layout.format) + " at " +
                    std::to_string(layout.bits) + " bits");
    return layout;
}

} // namespace rovivev::modules::kel::wav
