#pragma once

// The kit's shared drawing widgets in the colours of the active look: cards,
// sheets, sections with headings, the brand mark, knob arcs, the themed button,
// and text measuring and fitting. Sizes are in GUI points; angles in radians,
// growing clockwise on screen.

#include "kelvane_ui/gui/context.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// A text laid out in lines no wider than a width: broken at spaces, and inside
// a word too long for a line (a path, say) after a slash, a backslash or a
// hyphen where one fits, else between two characters; a line feed starts a new
// line. A box is sized from the layout and the same layout is drawn in it, so
// the box always holds its text.
struct Laid {
    std::vector<std::string> lines; // at least one
    gui::FontId font;
    float line_height = 0;
    // The widest line, and the height of all lines; 0 × 0 for an empty text.
    gui::Vec2 size;
};
Laid lay_out(gui::Context& ctx, std::string_view text, gui::FontId font, float max_width);
// Draws the layout's lines from `pos` (their top-left corner) down; the
// rectangle of the layout's size there.
gui::Rect draw(const gui::Painter& painter, gui::Vec2 pos, const Laid& laid, Color32 colour);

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

// The whole screen on the middle layer, filled with the look's window colour
// (no margin, rounding, shadow or outline), for the contents to draw in.
void central_panel(gui::Context& ctx, const std::function<void(gui::Ui&)>& contents);

// The three looks of the themed button (the style numbers above).
enum class ButtonKind : int { Plain = 0, Bar = 1, Accent = 2 };

// The themed button, keyed by the pair "kelvane-button" and the id text.
gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, ButtonKind kind,
                     bool selected, std::string_view id);
// Keyed by two texts.
gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, ButtonKind kind,
                     bool selected, std::string_view id_a, std::string_view id_b);
// A plain button keyed by a text and a number.
gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view id, std::uint64_t n,
                     std::string_view label, bool selected);

// A plain button whose label is followed by a small downward triangle: it
// opens a list. A long label is shortened so that label and triangle fit.
gui::Response list_button(gui::Ui& ui, gui::Rect rect, std::string_view label, std::string_view id);

// What a switch needs of an on/off host parameter, without the plug-in core.
class ToggleParam {
public:
    virtual ~ToggleParam() = default;
    virtual std::uint32_t id() const = 0;
    virtual std::string_view name() const = 0;
    // The current value normalised by the parameter's range (1 on, 0 off).
    virtual double normalized() const = 0;
};
// The host's parameter gestures: begin, set a normalised value, end.
class ToggleGestures {
public:
    virtual ~ToggleGestures() = default;
    virtual void begin(std::uint32_t id) = 0;
    virtual void set(std::uint32_t id, double normalized) = 0;
    virtual void end(std::uint32_t id) = 0;
};
// A pill-shaped on/off switch; a click flips the parameter in one gesture and
// the switch shows the new state in the same frame.
gui::Response toggle(gui::Ui& ui, gui::Rect rect, const ToggleParam& param,
                     ToggleGestures& gestures, std::string_view label);

// Where a card of `size` goes inside `bounds`: centred when it fits in the
// bounds less 8 on every side; else it can be dragged or scrolled to reach its
// hidden parts (the offset is kept per id), with a scroll thumb when too tall.
gui::Rect card_rect(gui::Ui& ui, gui::Rect bounds, std::string_view id, gui::Vec2 size);

} // namespace kelvane_ui::widgets
