/*
 * Recognises, removes and splits at white space, folds ASCII case and writes floats without an
 * exponent. White space is matched as raw bytes against a fixed table, forwards by space_at and
 * backwards by space_before, and trim and split_spaces advance by the lengths these return. The
 * views they hand back point into the caller's text, which has to outlive them.
 */
#include "text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace kelvane_ui::theme {

namespace {

// The UTF-8 forms of the White_Space characters above ASCII.
constexpr std::string_view wide_spaces[] = {
    "\xC2\x85",     // U+0085
    "\xC2\xA0",     // U+00A0
    "\xE1\x9A\x80", // U+1680
    "\xE2\x80\x80", // U+2000 … U+200A
    "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", // U+2028
    "\xE2\x80\xA9", // U+2029
    "\xE2\x80\xAF", // U+202F
    "\xE2\x81\x9F", // U+205F
    "\xE3\x80\x80", // U+3000
};

bool ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::size_t space_at(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return 0;
    if (ascii_space(s[i]))
        return 1;
    std::string_view rest = s.substr(i);
    for (std::string_view w : wide_spaces)
        if (rest.starts_with(w))
            return w.size();
    return 0;
}

std::size_t space_before(std::string_view s, std::size_t end) {
    if (end == 0 || end > s.size())
        return 0;
    if (ascii_space(s[end - 1]))
        return 1;
    std::string_view head = s.substr(0, end);
    for (std::string_view w : wide_spaces)
        if (head.ends_with(w))
            return w.size();
    return 0;
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0;
    while (std::size_t n = space_at(s, b))
        b += n;
    std::size_t e = s.size();
    // Text of white space alone leaves b at s.size(), so this loop doesn't run and the result is
    // empty.
    while (e > b) {
        std::size_t n = space_before(s, e);
        if (n == 0)
            break;
        e -= n;
    }
    return s.substr(b, e - b);
}

std::vector<std::string_view> split_spaces(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (std::size_t n = space_at(s, i))
            i += n;
        if (i >= s.size())
            break;
        std::size_t start = i;
        // Single-byte steps can't match inside a well-formed character: each table entry begins
        // with a UTF-8 lead byte, which never occurs further in.
        while (i < s.size() && space_at(s, i) == 0)
            ++i;
        words.push_back(s.substr(start, i - start));
    }
    return words;
}

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lower(c);
    return out;
}

std::string plain_f32(float v) {
    // to_chars would write words such as nan or inf, so these values are replaced by finite ones
    // first.
    if (std::isnan(v))
        v = 0;
    else if (std::isinf(v))
        v = v > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    // Fixed notation gets long for extreme values: the largest float has 39 digits before the
    // point, and 1e-45 needs 47 characters.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

} // namespace kelvane_ui::theme
