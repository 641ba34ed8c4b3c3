/*
 * Turns a count of consumed bytes into a line and column by rescanning the text, for use in error
 * messages.
 */
#include "rovivev/json/error.hpp"

#include <algorithm>

namespace rovivev::json {

Position position_at(std::string_view text, std::size_t consumed) {
    consumed = std::min(consumed, text.size());
    Position p;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < consumed; ++i)
        if (text[i] == '\n') {
            ++p.line;
            line_start = i + 1;
        }
    // Counts bytes since the last newline: "a\nbc" with 3 consumed gives column 1, the b.
    p.column = consumed - line_start;
    return p;
}

std::string Error::describe(std::string_view text) const {
    Position p = position(text);
    return message_ + " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
}

} // namespace rovivev::json
