#include "gui/line_breaks.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace kelvane_ui::gui {

std::vector<std::size_t> char_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto len = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < len) {
        starts.push_back(static_cast<std::size_t>(i));
        UChar32 c;
        U8_NEXT(s, i, len, c);
        (void)c;
    }
    starts.push_back(text.size());
    return starts;
}

namespace {

// The length of the longest start of a word that fits, cut after a slash,
// backslash or hyphen when one lies in it; at least one character.
std::size_t fitting_start(std::string_view word, float max_width,
                          const std::function<float(std::string_view)>& width_of) {
    const auto starts = char_starts(word);
    std::size_t lo = 1;                 // characters known to go on the line
    std::size_t hi = starts.size() - 1; // characters known not to fit
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (width_of(word.substr(0, starts[mid])) <= max_width)
            lo = mid;
        else
            hi = mid;
    }
    const std::string_view part = word.substr(0, starts[lo]);
    const std::size_t mark = part.find_last_of("/\\-");
    if (mark != std::string_view::npos && mark > 0)
        return mark + 1;
    return part.size();
}

} // namespace

std::vector<LineSpan> break_lines(std::string_view text, float max_width,
                                  const std::function<float(std::string_view)>& width_of,
                                  bool split_words) {
    std::vector<LineSpan> lines;
    auto fits = [&](std::size_t b, std::size_t e) {
        return width_of(text.substr(b, e - b)) <= max_width;
    };
    std::size_t paragraph = 0;
    while (true) {
        const std::size_t end = std::min(text.find('\n', paragraph), text.size());
        LineSpan line{paragraph, paragraph};
        bool open = false; // the line holds a word already
        std::size_t w = paragraph;
        while (true) {
            const std::size_t space = std::min(text.find(' ', w), end);
            if (fits(open ? line.begin : w, space)) {
                if (!open)
                    line.begin = w;
                line.end = space;
                open = true;
            } else {
                // The line ends at the space before this word.
                if (open)
                    lines.push_back(line);
                std::size_t from = w;
                if (split_words)
                    while (from < space && !fits(from, space)) {
                        const std::size_t cut =
                            fitting_start(text.substr(from, space - from), max_width, width_of);
                        lines.push_back({from, from + cut});
                        from += cut;
                    }
                line = {from, space};
                open = true;
            }
            if (space >= end)
                break;
            w = space + 1;
        }
        lines.push_back(line);
        if (end >= text.size())
            break;
        paragraph = end + 1;
    }
    return lines;
}

} // namespace kelvane_ui::gui
