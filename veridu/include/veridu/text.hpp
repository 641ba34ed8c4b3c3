#pragma once

// Small readers shared by the whole of panel art: whitespace, character
// references, numbers and lengths. Positions are byte offsets into UTF-8 text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veridu {

// Length in bytes of the whitespace character (Unicode White_Space) that starts
// at `at`, or 0 when none starts there.
std::size_t white_at(std::string_view text, std::size_t at);
// Length of the whitespace character that ends at `end`, or 0.
std::size_t white_before(std::string_view text, std::size_t end);
std::string_view trimmed(std::string_view text);
std::string_view trimmed_start(std::string_view text);
// The non-empty pieces of the text between runs of whitespace.
std::vector<std::string_view> words_of(std::string_view text);

// The text with character references decoded.
std::string unescaped(std::string_view text);

// End of the number that starts at `start`, or none.
std::optional<std::size_t> number_end(std::string_view text, std::size_t start);
// Converts a slice that `number_end` accepted into a float (overflow gives an
// infinity, underflow zero), without regard to the locale.
float to_float(std::string_view number);
// Every number in the text, in order.
std::vector<float> numbers(std::string_view text);
// The same, appended to `out`.
void numbers_into(std::string_view text, std::vector<float>& out);
// The whole trimmed text as one number, or none.
std::optional<float> number(std::string_view text);
// A length in pixels: a number and an optional unit.
std::optional<float> length(std::string_view text, float base, float font_size);

} // namespace veridu
