#pragma once

// Where a text breaks into lines no wider than a width. Every wrapped text of
// the kit (laid-out texts, tooltips, the wrapping text field) breaks here, so
// what is measured and what is drawn are the same lines.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace kelvane_ui::gui {

// Byte offsets of the starts of the text's characters, and its end.
std::vector<std::size_t> char_starts(std::string_view text);

// The length in bytes of the longest start of the text, cut between
// characters, at most `max_width` wide by `width_of` (which never makes a
// start narrower than a shorter one): the whole text when it fits. The text
// is measured in starts that double, then halved in between, so the cost
// follows what fits however long the text is.
std::size_t fitting_bytes(std::string_view text, float max_width,
                          const std::function<float(std::string_view)>& width_of);

// One line: the bytes [begin, end) of the text. A line that ends at a space
// or tab the break took (or at a line feed) is followed by the line after it.
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Lines at most `max_width` wide by `width_of`, broken at spaces and tabs; a
// line feed starts a new line. A word too long for a line stays whole unless
// `split_words`: then it is broken after a slash, a backslash or a hyphen where
// one fits, else between two characters. At least one line.
std::vector<LineSpan> break_lines(std::string_view text, float max_width,
                                  const std::function<float(std::string_view)>& width_of,
                                  bool split_words);

// The lines `break_lines` gives from `start` on, handed to `take` one by one
// until it answers false or the text ends. `start` must be where one of those
// lines begins (the lines from there depend on nothing before it).
void break_lines_from(std::string_view text, std::size_t start, float max_width,
                      const std::function<float(std::string_view)>& width_of, bool split_words,
                      const std::function<bool(const LineSpan&)>& take);

} // namespace kelvane_ui::gui
