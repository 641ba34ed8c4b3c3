/*
 * Matches and ranks search results by the words typed. The constructor splits the text at white
 * space and lowers the words once; matches() and rank() then lower the fields in the same way, so
 * the comparison ignores case. Text is decoded by code point throughout, so a multi-byte character
 * is never split.
 */
#include "kelplugin/editor/search/query.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace kelplugin::editor::search {

namespace {

// Decodes the code point at i and moves i past it; invalid bytes give U+FFFD.
UChar32 next(std::string_view s, std::size_t& i) {
    UChar32 c = 0;
    auto pos = static_cast<std::int32_t>(i);
    // Moves on by at least one byte even for malformed input, so the loops built on it come to an
    // end. The caller must make sure that i is below the size.
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), pos,
            static_cast<std::int32_t>(s.size()), c);
    i = static_cast<std::size_t>(pos);
    return c < 0 ? 0xFFFD : c;
}

bool alphanumeric(UChar32 c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC))
        return true;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    // Numbers outside ASCII count as well, such as "½", which belongs to the other numbers.
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

} // namespace

std::string lower(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale keeps the result the same on every system; Turkish rules, for one, would
    // lower "I" to a dotless i.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string capitalized(std::string_view text) {
    if (text.empty())
        return {};
    std::size_t i = 0;
    // Used only to find where the first character ends: for "élan" i becomes 2. The rest of the
    // text is appended unchanged.
    next(text, i);
    icu::UnicodeString first =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(i)));
    first.toUpper(icu::Locale::getRoot());
    std::string out;
    first.toUTF8String(out);
    out.append(text.substr(i));
    return out;
}

Query::Query(std::string_view text) {
    std::size_t i = 0;
    std::size_t start = 0;
    bool in_word = false;
    // A word runs from its first character to the next space, so "  Warm pad" gives "warm" and
    // "pad", and repeated spaces give no empty words.
    while (i < text.size()) {
        const std::size_t at = i;
        const bool space = u_isUWhiteSpace(next(text, i));
        if (space && in_word) {
            words.push_back(lower(text.substr(start, at - start)));
            in_word = false;
        } else if (!space && !in_word) {
            start = at;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(lower(text.substr(start)));
}

bool Query::matches(std::span<const std::string_view> fields) const {
    // An empty query lets everything through.
    if (words.empty())
        return true;
    std::vector<std::string> lowered;
    lowered.reserve(fields.size());
    for (std::string_view f : fields)
        lowered.push_back(lower(f));
    // Every word has to occur in some field, but not all in the same one: "warm bob" finds the
    // name "Warm Pad" by the author "Bob".
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::any_of(lowered.begin(), lowered.end(), [&](const std::string& field) {
            return field.find(word) != std::string::npos;
        });
    });
}

// Lower is better: 0 when the name starts with the first word, 1 when a later part does, 2
// otherwise. Further words don't count here.
std::uint8_t Query::rank(std::string_view name) const {
    if (words.empty())
        return 2;
    const std::string& word = words.front();
    const std::string low = lower(name);
    if (low.starts_with(word))
        return 0;
    std::size_t i = 0;
    std::size_t piece = 0;
    while (i < low.size()) {
        const std::size_t at = i;
        // A character that is neither letter nor digit ends a part. For "big-lead" and the word
        // "lead" the hyphen at 3 closes "big", the next part starts at 4, and the test after the
        // loop gives 1. "mislead" has no such break and gives 2.
        if (!alphanumeric(next(low, i))) {
            if (std::string_view(low).substr(piece, at - piece).starts_with(word))
                return 1;
            piece = i;
        }
    }
    return std::string_view(low).substr(piece).starts_with(word) ? 1 : 2;
}

} // namespace kelplugin::editor::search
