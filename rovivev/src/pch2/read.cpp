// The file frame: header text, version and file type bytes, then sections of a
// type byte, a big-endian 16-bit length and the payload.

#include "rovivev/pch2/pch2.hpp"

#include "pch2/sections.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace rovivev::pch2 {

namespace {

using detail::Refusal;

// Saved files carry the first text; the second names the instrument the way
// this program does.
constexpr std::string_view header_texts[] = {"Version=Nord Modular G2 File Format",
                                             "Version=Nord Rivirav G2 File Format"};
// The length of each header text. known_header() compares views of exactly this length, so a text
// of another length would never match.
constexpr std::size_t header_length = 35;

// Only the start of the header text is compared; whatever follows the first 35 characters is
// ignored.
bool known_header(std::span<const std::uint8_t> text) {
    if (text.size() < header_length)
        return false;
    const std::string_view start(reinterpret_cast<const char*>(text.data()), header_length);
    return std::ranges::find(header_texts, start) != std::end(header_texts);
}

// Each section gets a bit reader over its own payload, so a reader cannot run into the next
// section, and bits it leaves unread do no harm. Unknown types are skipped.
void read_section(std::uint8_t type, std::span<const std::uint8_t> payload, detail::Reading& r) {
    detail::Bits in(payload);
    switch (type) {
    case 0x21:
        return detail::read_description(in, r);
    case 0x4A:
        return detail::read_modules(in, r);
    case 0x52:
        return detail::read_cables(in, r);
    case 0x4D:
        return detail::read_values(in, r);
    case 0x5A:
        return detail::read_names(in, r);
    case 0x5B:
        return detail::read_labels(in, r);
    case 0x60:
        return detail::read_controllers(in, r);
    case 0x62:
        return detail::read_knobs(in, r);
    case 0x65:
        return detail::read_morphs(in, r);
    case 0x6F:
        return detail::read_notes(payload, r);
    default:
        return;
    }
}

Pch2 read_all(std::span<const std::uint8_t> bytes) {
    const auto zero = std::ranges::find(bytes, std::uint8_t{0});
    if (zero == bytes.end())
        throw Refusal{"no header terminator"};
    const std::size_t text_end = static_cast<std::size_t>(zero - bytes.begin());
    if (!known_header(bytes.first(text_end)))
        throw Refusal{"not a .pch2 patch file"};
    // The zero byte itself, the version and the file type.
    if (bytes.size() - text_end < 3)
        throw Refusal{"truncated header"};

    detail::Reading r;
    r.file.version = bytes[text_end + 1];
    if (bytes[text_end + 2] != 0)
        throw Refusal{"performance files (.prf2) are not supported"};

    std::size_t p = text_end + 3;
    // Sections are handled in file order, which matters because values, names and labels look up
    // modules read earlier. Here p never passes the end, so the subtraction cannot wrap. One or
    // two bytes left over are too few for a section head and are ignored.
    while (bytes.size() - p >= 3) {
        const std::uint8_t type = bytes[p];
        // The high byte comes first: 0x01 0x2C means 300 bytes.
        const std::size_t length = (std::size_t{bytes[p + 1]} << 8) | bytes[p + 2];
        p += 3;
        if (length > bytes.size() - p) {
            char text[32];
            std::snprintf(text, sizeof text, "section 0x%02x truncated", type);
            throw Refusal{text};
        }
        read_section(type, bytes.subspan(p, length), r);
        p += length;
    }
    return std::move(r.file);
}

} // namespace

// Only a Refusal turns into an error result; other exceptions, such as a failed allocation, pass
// through to the caller.
Result<Pch2, patch::LoadError> read(std::span<const std::uint8_t> bytes) {
    try {
        return read_all(bytes);
    } catch (Refusal& refusal) {
        return fail(patch::LoadError{patch::LoadError::Kind::BadFile, std::move(refusal.text)});
    }
}

} // namespace rovivev::pch2
