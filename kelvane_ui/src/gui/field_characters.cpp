#include "gui/field_characters.hpp"

namespace kelvane_ui::gui {

namespace {

// The length of the line break at `i`, 0 when there is none: a line feed, a
// carriage return, or the two together.
std::size_t line_break_at(std::string_view text, std::size_t i) {
    if (text[i] == '\n')
        return 1;
    if (text[i] != '\r')
        return 0;
    return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
}

// The length of the control character at `i`, 0 when there is none: below
// U+0020, U+007F, and U+0080 to U+009F.
std::size_t control_at(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f)
        return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        return 2;
    return 0;
}

// The text with each line break and tab given as `line_break` and `tab`, and
// other control characters left out.
std::string characters(std::string_view text, std::string_view line_break, char tab) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = line_break_at(text, i)) {
            out += line_break;
            i += n;
        } else if (text[i] == '\t') {
            out += tab;
            ++i;
        } else if (const std::size_t n = control_at(text, i)) {
            i += n;
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string field_characters(std::string_view text) {
    return characters(text, "\n", '\t');
}

std::string line_characters(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return characters(text, " ", ' ');
}

} // namespace kelvane_ui::gui
