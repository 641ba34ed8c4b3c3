/*
 * Text is cut into lines by asking the caller's width function about candidate byte ranges, with
 * cuts inside a word falling only between UTF-8 characters. break_lines collects what
 * break_lines_from hands out; that walker fills a line word by word and, when splitting is wanted,
 * passes an overlong word to word_break, which asks fitting_bytes how much of it fits. No state is
 * kept between calls, and the results are byte offsets into the caller's text, so they hold only
 * while that text stays unchanged.
 */
#include "gui/line_breaks.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace kelvane_ui::gui {

std::vector<std::size_t> char_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto len = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < len) {
        // For a one-byte character followed by a two-byte one this gives 0, 1 and 3; empty text
        // gives just 0. Ill-formed bytes still move the index forward, so the loop ends.
        starts.push_back(static_cast<std::size_t>(i));
        UChar32 c;
        U8_NEXT(s, i, len, c);
        (void)c;
    }
    starts.push_back(text.size());
    return starts;
}

std::size_t fitting_bytes(std::string_view text, float max_width,
                          const std::function<float(std::string_view)>& width_of) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto len = static_cast<std::int32_t>(text.size());
    auto fits = [&](std::int32_t bytes) {
        return width_of(text.substr(0, static_cast<std::size_t>(bytes))) <= max_width;
    };
    auto char_start = [&](std::int32_t at) {
        U8_SET_CP_START(s, 0, at);
        return at;
    };
    std::int32_t good = 0; // fits
    std::int32_t bad = 0;  // doesn't, once found
    // With 100 bytes the probes are 16, 32, 64 and then 100; comparing with half the length first
    // keeps the doubling from overflowing. Empty text returns here without being measured.
    for (std::int32_t probe = 16;; probe = probe > len / 2 ? len : probe * 2) {
        const std::int32_t at = probe >= len ? len : char_start(probe);
        if (at > good && !fits(at)) {
            bad = at;
            break;
        }
        good = std::max(good, at);
        if (at == len)
            return text.size();
    }
    // From here `good` fits (or is 0) and `bad` doesn't, and both lie on character starts.
    for (;;) {
        std::int32_t mid = char_start(good + (bad - good) / 2);
        // Rounding back can land on `good` when a multi-byte character spans the middle. One
        // character forward keeps the search moving, and if that reaches `bad` there is no cut
        // left between them.
        if (mid <= good) {
            mid = good;
            U8_FWD_1(s, mid, len);
        }
        if (mid >= bad)
            return static_cast<std::size_t>(good);
        (fits(mid) ? good : bad) = mid;
    }
}

namespace {

// Where a word too long for a line breaks: after the longest start that fits
// (at least one character), or after the last slash, backslash or hyphen in
// it. Nothing when the whole word fits.
std::size_t word_break(std::string_view word, float max_width,
                       const std::function<float(std::string_view)>& width_of) {
    std::size_t n = fitting_bytes(word, max_width, width_of);
    if (n == word.size())
        return 0;
    // At least one character is taken even if none fits; otherwise the caller's loop would stop
    // with the rest still too wide.
    if (n == 0) {
        const auto* s = reinterpret_cast<const std::uint8_t*>(word.data());
        std::int32_t one = 0;
        U8_FWD_1(s, one, static_cast<std::int32_t>(word.size()));
        n = static_cast<std::size_t>(one);
    }
    const std::string_view part = word.substr(0, n);
    // If "usr/local/b" is what fits of "usr/local/bin", the last mark is at byte 9 and the break
    // comes at 10. A mark at byte 0 is passed over, as it would stand alone on its line.
    const std::size_t mark = part.find_last_of("/\\-");
    if (mark != std::string_view::npos && mark > 0)
        return mark + 1;
    return part.size();
}

} // namespace

void break_lines_from(std::string_view text, std::size_t start, float max_width,
                      const std::function<float(std::string_view)>& width_of, bool split_words,
                      const std::function<bool(const LineSpan&)>& take) {
    auto fits = [&](std::size_t b, std::size_t e) {
        return width_of(text.substr(b, e - b)) <= max_width;
    };
    std::size_t paragraph = std::min(start, text.size());
    while (true) {
        LineSpan line{paragraph, paragraph};
        bool open = false; // the line holds a word already
        std::size_t w = paragraph;
        std::size_t space = w; // where the word ends: a blank, a line feed or the text's end
        while (true) {
            space = std::min(text.find_first_of(" \t\n", w), text.size());
            // Later words are measured together with the whole line so far, blanks included, not
            // by adding up word widths.
            if (fits(open ? line.begin : w, space)) {
                if (!open)
                    line.begin = w;
                line.end = space;
                open = true;
            } else {
                // The line ends at the space before this word.
                if (open && !take(line))
                    return;
                std::size_t from = w;
                // With room for four characters, "ab cdefgh" gives [0, 2), then [3, 7), and the
                // rest [7, 9) stays open so that following words can join it. Without splitting,
                // the whole word becomes the open line, however wide.
                if (split_words)
                    while (from < space) {
                        const std::size_t cut =
                            word_break(text.substr(from, space - from), max_width, width_of);
                        if (cut == 0)
                            break;
                        if (!take({from, from + cut}))
                            return;
                        from += cut;
                    }
                line = {from, space};
                open = true;
            }
            if (space >= text.size() || text[space] == '\n')
                break;
            w = space + 1;
        }
        // A line feed at the very end gives one more, empty line: the next paragraph starts at the
        // text's end and is still handed over.
        if (!take(line) || space >= text.size())
            return;
        paragraph = space + 1;
    }
}

std::vector<LineSpan> break_lines(std::string_view text, float max_width,
                                  const std::function<float(std::string_view)>& width_of,
                                  bool split_words) {
    std::vector<LineSpan> lines;
    // The callback always answers true, so the walk runs to the end of the text.
    break_lines_from(text, 0, max_width, width_of, split_words, [&](const LineSpan& l) {
        lines.push_back(l);
        return true;
    });
    return lines;
}

} // namespace kelvane_ui::gui
