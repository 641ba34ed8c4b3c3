#pragma once

// Button faces of module panels: a short text or one of 48 small pictograms.

#include "kelvane_ui/gui/painter.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelplugin::editor::icons {

inline constexpr std::uint8_t icon_count = 48;

// A face is either a text or an icon kind (0..47). Faces live in static panel
// tables, so the text is a view of static storage.
class Face {
public:
    static constexpr Face icon(std::uint8_t kind) { return Face{{}, kind, true}; }
    static constexpr Face text(std::string_view label) { return Face{label, 0, false}; }

    constexpr bool is_icon() const { return is_icon_; }
    constexpr std::uint8_t kind() const { return kind_; }
    constexpr std::string_view label() const { return label_; }

    // Its own text, or the name of its icon kind.
    std::string_view name() const;

    constexpr bool operator==(const Face&) const = default;

private:
    constexpr Face(std::string_view label, std::uint8_t kind, bool is_icon)
        : label_(label), kind_(kind), is_icon_(is_icon) {}

    std::string_view label_;
    std::uint8_t kind_ = 0;
    bool is_icon_ = false;
};

// The shared measures of a button's pictogram: e is the button's shorter
// side; the inner rectangle is the icon's drawing box; the guide stroke is the
// thin, dimmer one of the axis lines.
struct Geometry {
    kelvane_ui::gui::Rect button;
    kelvane_ui::gui::Rect inner;
    kelvane_ui::gui::Vec2 c;
    float e = 0;
    kelvane_ui::gui::Stroke main;
    kelvane_ui::gui::Stroke guide;
};
Geometry geometry(kelvane_ui::gui::Rect button, kelvane_ui::Color32 color);

// The screen points of a line-drawn pictogram; empty for the other kinds.
std::vector<kelvane_ui::gui::Vec2> icon_points(kelvane_ui::gui::Rect button, std::uint8_t kind);

// A line from → to with a filled head at `to`, w long and 1.2 w wide.
void arrow(const kelvane_ui::gui::Painter& painter, kelvane_ui::gui::Stroke stroke,
           kelvane_ui::gui::Vec2 from, kelvane_ui::gui::Vec2 to, float w);

// Paints icon `kind` into the rectangle in one colour; kinds above 47 paint
// nothing.
void draw(const kelvane_ui::gui::Painter& painter, kelvane_ui::gui::Rect rect, std::uint8_t kind,
          kelvane_ui::Color32 color);

} // namespace kelplugin::editor::icons
