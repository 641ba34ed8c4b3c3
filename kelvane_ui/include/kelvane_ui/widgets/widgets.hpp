#pragma once

// The kit's shared drawing widgets in the colours of the active look: cards,
// sheets, sections with headings, the brand mark, knob arcs, the themed button,
// and text measuring and fitting. Sizes are in GUI points; angles in radians,
// growing clockwise on screen.

#include "kelvane_ui/gui/context.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane_ui::widgets {

// Fixed sizes, so callers lay out rows and buttons with the same numbers.
constexpr float button_text() {
    return 11;
} // font size of button labels
constexpr float section_head() {
    return 30;
} // height of a section's heading strip
constexpr gui::Vec2 knob_cell() {
    return {64, 86};
}

// The width of a text in the light sans without a GUI context: a table of
// advances per printable ASCII character at size 1, 0.9 for any other
// character, times the size.
float text_width(std::string_view text, float size);
// The advance of one character at size 1 in that table.
float advance_of(char32_t c);

// The text, or its longest start (trailing white space removed) followed by "…"
// that fits in max_width; "…" alone when nothing fits.
std::string fit(gui::Ui& ui, std::string_view text, gui::FontId font, float max_width);

struct Fitted {
    std::string text;
    float size = 0;
};
// Shrinks the proportional font (at least 3 % a step, at most 8 steps, never
// below size × smallest_fraction) until the text fits; shortens it with fit()
// only when the smallest size still does not.
Fitted fitting(gui::Ui& ui, std::string_view text, float size, float max_width,
               float smallest_fraction);

// "…" and the last n characters, when the text is longer than n characters.
std::string elide_start(std::string_view text, std::size_t n);

// Full Unicode upper-casing.
std::string to_upper(std::string_view text);

// A panel with a soft shadow and a 1-point outline; returns the rectangle
// shrunk by 12. Blocks earlier layers under it.
gui::Rect sheet(gui::Ui& ui, gui::Rect rect);
// A sheet with a deeper shadow and a heading; returns the content rectangle
// below the heading.
gui::Rect card(gui::Ui& ui, gui::Rect rect, std::string_view title);
// A flat panel with a heading; returns the content rectangle.
gui::Rect section(gui::Ui& ui, gui::Rect rect, std::string_view title);
// A heading: an accent marker and the title in capitals, from (x, y).
void head(const gui::Painter& painter, std::string_view title, float x, float y);
// A small title in capitals with its top-left corner at pos.
void group_title(const gui::Painter& painter, std::string_view text, gui::Vec2 pos);
// The product's brand mark, clickable.
gui::Response brand(gui::Ui& ui, gui::Rect rect, std::string_view second_word);

// A round-capped arc 4 points wide from start to end.
void arc(const gui::Painter& painter, Color32 color, gui::Vec2 center, float radius, float start,
         float end);
// The number of straight pieces that keeps an arc smooth at a pixel scale, 2 to 256.
std::size_t arc_pieces(float angle, float radius, float scale);

// The frame's wheel movement in points: lines count 40 points, pages the
// screen's height.
gui::Vec2 wheel(const gui::InputState& input);

// The themed button: a box of corner radius 4 with its label centred in the
// button label font. Style 0: fill "button"; 1: fill "button_bar"; 2: fill
// "button" with a half-strength accent outline and an "accent_soft" label.
// Hovered: "button_hover" fill (and, except style 2, the hover outline);
// pressed or selected: accent outline.
gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, int style, bool selected,
                     gui::Id id);
gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, int style, bool selected,
                     std::string_view id);
// Without a label (icon buttons draw their own), keyed by a text and a number.
gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view id, std::uint64_t n);
// Keyed by the id text and the label.
gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view id, std::string_view label,
                     int style, bool selected);

} // namespace kelvane_ui::widgets
