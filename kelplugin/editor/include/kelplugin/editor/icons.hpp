#pragma once

// Button faces of module panels: a short text or one of 48 small pictograms.

#include "kelvane_ui/gui/painter.hpp"

#include <cstdint>
#include <string_view>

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

// Paints icon `kind` into the rectangle in one colour: the power sign, the
// basic wave shapes as lines, any other icon as the start of its name.
void draw(const kelvane_ui::gui::Painter& painter, kelvane_ui::gui::Rect rect, std::uint8_t kind,
          kelvane_ui::Color32 color);

} // namespace kelplugin::editor::icons
