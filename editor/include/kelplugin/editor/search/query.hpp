#pragma once

// The one search rule of the editor's lists: the typed text as lower-case
// words; a row is kept when every word occurs in one of its texts, and rows
// whose name begins with the first word may go first.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::search {

struct Query {
    // The words in typed order, fully lower-cased; never an empty word.
    std::vector<std::string> words;

    Query() = default;
    // Splits at runs of Unicode white space and lower-cases each word.
    explicit Query(std::string_view text);

    bool empty() const { return words.empty(); }

    // Whether every word is found inside at least one of the fields (each
    // lower-cased); true for the empty query.
    bool matches(std::span<const std::string_view> fields) const;
    bool matches(std::initializer_list<std::string_view> fields) const {
        return matches(std::span<const std::string_view>(fields.begin(), fields.size()));
    }

    // 0 when the lower-cased name begins with the first word, 1 when one of its
    // alphanumeric pieces does, 2 otherwise and for the empty query.
    std::uint8_t rank(std::string_view name) const;
};

// Full Unicode lower-casing (root locale) of UTF-8 text; invalid bytes become
// U+FFFD.
std::string lower(std::string_view text);
// The first character fully upper-cased ("ß" gives "SS"), the rest unchanged.
std::string capitalized(std::string_view text);

} // namespace kelplugin::editor::search
