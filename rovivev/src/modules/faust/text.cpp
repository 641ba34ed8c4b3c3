/*
 * Trims Unicode white space and lower-cases ASCII in UTF-8 text, without using the locale. The
 * trimmed results are views into the caller's text, which must outlive them, while the lower-cased
 * one is a string of its own.
 */
#include "rovivev/modules/faust/text.hpp"

#include <array>

namespace rovivev::modules::faust::text {

namespace {

using namespace std::string_view_literals;

// The UTF-8 encodings of every white space character.
constexpr std::array<std::string_view, 25> spaces = {
    "\t"sv,           "\n"sv,           "\v"sv,
    "\f"sv,           "\r"sv,           " "sv,
    "\xC2\x85"sv,     "\xC2\xA0"sv,     "\xE1\x9A\x80"sv,
    "\xE2\x80\x80"sv, "\xE2\x80\x81"sv, "\xE2\x80\x82"sv,
    "\xE2\x80\x83"sv, "\xE2\x80\x84"sv, "\xE2\x80\x85"sv,
    "\xE2\x80\x86"sv, "\xE2\x80\x87"sv, "\xE2\x80\x88"sv,
    "\xE2\x80\x89"sv, "\xE2\x80\x8A"sv, "\xE2\x80\xA8"sv,
    "\xE2\x80\xA9"sv, "\xE2\x80\xAF"sv, "\xE2\x81\x9F"sv,
    "\xE3\x80\x80"sv,
};

// Byte length of the white space character that starts (or ends) s; 0 for none.
std::size_t space_at_start(std::string_view s) {
    for (std::string_view w : spaces)
        if (s.starts_with(w))
            return w.size();
    return 0;
}
// In valid UTF-8 a match can't cut a longer character in half, since each entry is a whole
// character.
std::size_t space_at_end(std::string_view s) {
    for (std::string_view w : spaces)
        if (s.ends_with(w))
            return w.size();
    return 0;
}

} // namespace

// No entry of spaces is empty, so the loop ends once s is empty.
std::string_view trim_end(std::string_view s) {
    while (std::size_t n = space_at_end(s))
        s.remove_suffix(n);
    return s;
}

std::string_view trim(std::string_view s) {
    while (std::size_t n = space_at_start(s))
        s.remove_prefix(n);
    return trim_end(s);
}

// Other bytes are kept, so the length and any multi-byte characters stay intact.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace rovivev::modules::faust::text
