/*
 * Measures, shortens, wraps and draws text. text_width estimates from a fixed table and needs no
 * context, while fit, fitting and lay_out measure with the context's own fonts. fit cuts the end
 * off and adds an ellipsis; fitting first tries smaller sizes and falls back to fit. lay_out
 * records lines, font and line height in a Laid, which draw then paints without measuring again.
 */
#include "kelvane_ui/widgets/widgets.hpp"

#include "gui/line_breaks.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <vector>

namespace kelvane_ui::widgets {

namespace {

// Advances of codes 32 to 126 at size 1, close to the embedded face's own.
constexpr std::array<float, 95> advances{
    0.2597f, 0.2456f, 0.3634f, 0.645f,  0.5703f, 0.8109f, 0.7159f, 0.1988f, // 32-39
    0.2775f, 0.2775f, 0.5503f, 0.5703f, 0.2256f, 0.3216f, 0.2438f, 0.3466f, // 40-47
    0.5703f, 0.5703f, 0.5703f, 0.5703f, 0.5703f, 0.5703f, 0.5703f, 0.5703f, // 48-55
    0.5703f, 0.5703f, 0.2438f, 0.2438f, 0.5703f, 0.5703f, 0.5703f, 0.4234f, // 56-63
    0.8878f, 0.6072f, 0.6309f, 0.6222f, 0.71f,   0.5522f, 0.5053f, 0.7228f, // 64-71
    0.7228f, 0.3106f, 0.2516f, 0.5881f, 0.5144f, 0.8706f, 0.7278f, 0.7669f, // 72-79
    0.5881f, 0.7669f, 0.5991f, 0.5453f, 0.5303f, 0.7209f, 0.5813f, 0.8988f, // 80-87
    0.5472f, 0.5353f, 0.5741f, 0.3206f, 0.3466f, 0.3206f, 0.5703f, 0.4175f, // 88-95
    0.2647f, 0.5353f, 0.5981f, 0.4753f, 0.5981f, 0.5512f, 0.3084f, 0.5981f, // 96-103
    0.595f,  0.2328f, 0.2328f, 0.4931f, 0.2328f, 0.8928f, 0.595f,  0.5891f, // 104-111
    0.5981f, 0.5981f, 0.3934f, 0.4684f, 0.3394f, 0.595f,  0.4684f, 0.735f,  // 112-119
    0.5031f, 0.4684f, 0.4622f, 0.3584f, 0.5422f, 0.3584f, 0.5703f,          // 120-126
};

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

std::string_view trim_end(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    auto end = static_cast<std::int32_t>(text.size());
    while (end > 0) {
        std::int32_t i = end;
        UChar32 c;
        // U8_PREV moves i back over one character and sets c negative for ill-formed bytes. end
        // follows only once the character is known to be white space, so broken bytes are kept.
        U8_PREV(s, 0, i, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = i;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

} // namespace

float advance_of(char32_t c) {
    // The table starts at code 32: 'A' is 65, entry 33, and gives 0.6072. Any other character is
    // taken as 0.9 wide.
    return c >= 32 && c <= 126 ? advances[c - 32] : 0.9f;
}

float text_width(std::string_view text, float size) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto len = static_cast<std::int32_t>(text.size());
    float sum = 0;
    for (std::int32_t i = 0; i < len;) {
        UChar32 c;
        // U8_NEXT advances i itself, hence the loop has no step of its own.
        U8_NEXT(s, i, len, c);
        sum += c < 0 ? 0.9f : advance_of(static_cast<char32_t>(c));
    }
    return sum * size;
}

namespace {

std::size_t fitting_start(gui::Context& ctx, std::string_view text, gui::FontId font,
                          float max_width) {
    return gui::fitting_bytes(text, max_width,
                              [&](std::string_view t) { return ctx.text_size(t, font).x; });
}

} // namespace

std::string fit(gui::Ui& ui, std::string_view text, gui::FontId font, float max_width) {
    auto& ctx = ui.ctx();
    const std::size_t fitting = fitting_start(ctx, text, font, max_width);
    if (fitting == text.size())
        return std::string(text);
    // With the ellipsis after it, the start is shorter still.
    auto starts = gui::char_starts(text.substr(0, fitting));
    // Goes from the longest start to the shortest, one character less each time, and the test
    // before the decrement lets the unsigned k reach 0.
    for (std::size_t k = starts.size(); k-- > 0;) {
        // White space before the cut is dropped, so a cut after "one " gives "one…" with no gap.
        std::string candidate(trim_end(text.substr(0, starts[k])));
        candidate += ellipsis;
        if (ctx.text_size(candidate, font).x <= max_width)
            return candidate;
    }
    // Reached when even the ellipsis by itself is too wide, so the result can exceed max_width.
    return std::string(ellipsis);
}

Fitted fitting(gui::Ui& ui, std::string_view text, float size, float max_width,
               float smallest_fraction) {
    auto& ctx = ui.ctx();
    const float floor = size * smallest_fraction;
    // A text that doesn't fit at the smallest size is shortened at it; one that
    // does is short enough to be measured whole.
    if (fitting_start(ctx, text, gui::FontId::proportional(floor), max_width) < text.size())
        return {fit(ui, text, gui::FontId::proportional(floor), max_width), floor};
    auto measure = [&](float s) { return ctx.text_size(text, gui::FontId::proportional(s)).x; };
    float width = measure(size);
    if (width <= max_width)
        return {std::string(text), size};
    float s = size;
    for (int step = 0; step < 8; ++step) {
        // Scales by the ratio of the widths: size 20 with a text 200 wide and room for 150 gives
        // 15. The cap of 0.97 makes each step shrink by at least 3 percent, since widths need not
        // follow the size exactly, and floor bounds it from below.
        float next = std::max(floor, s * std::min(max_width / width, 0.97f));
        // Once s has come down to floor, next can't be smaller and further steps would change
        // nothing.
        if (!(next < s))
            break;
        s = next;
        width = measure(s);
        if (width <= max_width)
            return {std::string(text), s};
    }
    if (measure(s) <= max_width)
        return {std::string(text), s};
    return {fit(ui, text, gui::FontId::proportional(s), max_width), s};
}

Laid lay_out(gui::Context& ctx, std::string_view text, gui::FontId font, float max_width) {
    Laid out;
    out.font = font;
    out.line_height = std::max(ctx.text_size(" ", font).y, font.size);
    const auto width_of = [&](std::string_view t) { return ctx.text_size(t, font).x; };
    for (const gui::LineSpan& l : gui::break_lines(text, max_width, width_of, true)) {
        out.lines.emplace_back(text.substr(l.begin, l.end - l.begin));
        out.size.x = std::max(out.size.x, width_of(out.lines.back()));
    }
    // An empty text keeps a height of 0, whatever number of lines break_lines gives for it.
    if (!text.empty())
        out.size.y = out.line_height * static_cast<float>(out.lines.size());
    return out;
}

gui::Rect draw(const gui::Painter& painter, gui::Vec2 pos, const Laid& laid, Color32 colour) {
    float y = pos.y;
    for (const std::string& line : laid.lines) {
        // An empty line paints nothing but still moves y on, which keeps blank lines visible as
        // gaps.
        if (!line.empty())
            painter.text({pos.x, y}, gui::Align2::left_top(), line, laid.font, colour);
        y += laid.line_height;
    }
    return gui::Rect::from_min_size(pos, laid.size);
}

std::string elide_start(std::string_view text, std::size_t n) {
    auto starts = gui::char_starts(text);
    // starts holds one entry more than there are characters, the last being the end of the text.
    // "abcdef" with n = 3 has count 6 and keeps the text from starts[3], giving "…def"; the
    // ellipsis comes on top of the n characters.
    const std::size_t count = starts.size() - 1;
    if (count <= n)
        return std::string(text);
    std::string out(ellipsis);
    out += text.substr(starts[count - n]);
    return out;
}

std::string to_upper(std::string_view text) {
    std::string out;
    // The root locale keeps the result independent of the user's language, so "i" becomes "I"
    // under Turkish settings too. Full case mapping can lengthen a text: "ß" becomes "SS".
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

} // namespace kelvane_ui::widgets
