/*
 * Reads whole files under a size limit, turns slash-separated names into paths below a folder, and
 * handles names as UTF-8 text. Failures to read come back as message texts, a refused name as an
 * empty optional. The text helpers build on ICU: lossy first asks valid_utf8 and only re-encodes
 * what code_points decoded when the text is malformed. The two extension helpers share one rule
 * for which dot counts, so they agree on where a name ends.
 */
#include "modules/kel/files.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace rovivev::modules::kel::files {

Result<std::vector<std::uint8_t>, std::string> read_whole(const std::filesystem::path& path,
                                                          std::uintmax_t max_bytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fail(ec.message());
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > max_bytes)
        return fail(std::string("too large for a WAV file"));

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file)
        return fail(std::string(std::strerror(errno)));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short read alone is no failure; only the stream's error flag tells a read error from an
    // early end of file.
    if (got < bytes.size() && std::ferror(file.get()))
        return fail(std::string(std::strerror(errno)));
    bytes.resize(got); // the file may have shrunk since its size was read
    return bytes;
}

std::optional<std::filesystem::path> confined(const std::filesystem::path& folder,
                                              std::string_view name) {
    std::filesystem::path out = folder;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view piece = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An empty piece also covers an empty name, a leading or trailing slash and a doubled one,
        // such as "a//b".
        if (piece.empty() || piece == "." || piece == ".." ||
            piece.find_first_of("\\:") != std::string_view::npos)
            return std::nullopt;
        // The piece holds no slash here, so joining it appends one level and cannot replace the
        // folder as an absolute path would: "kits/kick.wav" adds "kits", then "kick.wav".
        out /= std::filesystem::path(std::string(piece));
        if (slash == std::string_view::npos)
            return out;
        start = slash + 1;
    }
}

bool valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // ICU counts in signed 32-bit lengths; a text whose size does not survive the cast is reported
    // as invalid rather than checked in part.
    if (static_cast<std::size_t>(length) != text.size())
        return false;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::u32string code_points(std::string_view text) {
    std::u32string out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    // Very long texts are walked in pieces that fit ICU's 32-bit lengths.
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t piece = std::min<std::size_t>(text.size() - done, 1u << 30);
        const auto length = static_cast<std::int32_t>(piece);
        std::int32_t i = 0;
        while (i < length) {
            UChar32 c;
            // U8_NEXT moves i past what it read even when the sequence is malformed, so the loop
            // always advances; a negative c marks the malformed case.
            U8_NEXT(s + done, i, length, c);
            out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
        }
        done += static_cast<std::size_t>(i);
    }
    return out;
}

std::string lossy(std::string_view text) {
    if (valid_utf8(text))
        return std::string(text);
    std::string out;
    for (char32_t c : code_points(text)) {
        std::uint8_t buffer[4];
        std::int32_t length = 0;
        UBool error = false;
        // Four bytes hold the longest UTF-8 sequence, and code_points yields only valid code
        // points, so the append cannot fail and its error flag is ignored.
        U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
        (void)error;
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

std::string lower(std::string_view text) {
    std::string out;
    // The root locale keeps the result independent of the user's language: "I" becomes "i" even on
    // a Turkish system.
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

namespace {

// Position of the dot that starts the extension, or npos.
std::size_t extension_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A leading dot marks no extension, so ".wav" is a stem by itself. When there is no dot at
    // all, rfind's npos passes through.
    return dot == 0 ? std::string_view::npos : dot;
}

} // namespace

bool wav_extension(std::string_view name) {
    const std::size_t dot = extension_dot(name);
    // The dot and three letters make 4, which also keeps the three indexed reads below in range:
    // "kick.WAV" has 8 characters and its dot at 4.
    if (dot == std::string_view::npos || name.size() - dot != 4)
        return false;
    auto lower_ascii = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower_ascii(name[dot + 1]) == 'w' && lower_ascii(name[dot + 2]) == 'a' &&
           lower_ascii(name[dot + 3]) == 'v';
}

std::string_view stem(std::string_view name) {
    const std::size_t dot = extension_dot(name);
    // The result points into the caller's text and is valid only as long as that text.
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

} // namespace rovivev::modules::kel::files
