#pragma once

// The two value forms every SDK document shares: strings and numbers.

#include <string>
#include <string_view>

namespace kelvane_module::json_text {

// Appends `text` between double quotes: a quote and a backslash get a
// backslash, every character below U+0020 becomes \u00xx (lower-case hex) and
// every other byte is copied as it is.
void append_string(std::string& out, std::string_view text);

// Appends the shortest plain decimal that reads back as the same float, with
// no exponent and no point for whole values ("0.0001", "20000", "-0"); a
// value that is not finite is written as 0.
void append_number(std::string& out, float value);

// Appends the texts as a list: "[" items joined by ", " "]".
template <class Range, class Item>
void append_list(std::string& out, const Range& items, Item&& item) {
    out += '[';
    bool first = true;
    for (const auto& i : items) {
        if (!first)
            out += ", ";
        first = false;
        item(i);
    }
    out += ']';
}

} // namespace kelvane_module::json_text
