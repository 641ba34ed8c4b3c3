#pragma once

// Where the save card puts its rows, worked out from its contents rectangle
// the way the card lays them out, for tests that click them.

#include "kelplugin/editor/save_panel.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace save_test {

namespace gui = kelvane_ui::gui;

struct SaveLayout {
    gui::Rect inner;

    float l() const { return inner.left() + 72; }
    // The line of the last row of type words.
    float last_word_line() const {
        float x = l();
        float line = inner.top() + 76;
        for (std::string_view word : kelplugin::editor::save_panel::type_words) {
            const float w = kelvane_ui::widgets::text_width(word, 10) + 14;
            if (x > l() && x + w > inner.right()) {
                x = l();
                line += 26;
            }
            x += w + 4;
        }
        return line;
    }
    float publish_y() const { return last_word_line() + 34 + 30 + 30; }

    // Past the end of the name's text.
    gui::Vec2 name_field() const { return {inner.right() - 10, inner.top() + 18}; }
    // The centre of the type word's button; it must lie on the first line.
    gui::Vec2 type_word(std::string_view word) const {
        float x = l();
        for (std::string_view w : kelplugin::editor::save_panel::type_words) {
            const float width = kelvane_ui::widgets::text_width(w, 10) + 14;
            if (w == word)
                return {x + width / 2, inner.top() + 76 + 7};
            x += width + 4;
        }
        return {};
    }
    gui::Vec2 publish_box() const { return {l() + 8, publish_y() + 8}; }
    gui::Vec2 publish_hint() const { return {l() + 272 + 20, publish_y() + 8}; }
    // With the licence row shown.
    gui::Vec2 terms_box() const { return {l() + 8, publish_y() + 64 + 8}; }
    gui::Vec2 save(bool publishing) const {
        return {inner.right() - (publishing ? 70.0f : 44.0f), inner.bottom() - 14};
    }
    gui::Vec2 cancel(bool publishing) const {
        return {inner.right() - (publishing ? 140.0f : 88.0f) - 8 - 40, inner.bottom() - 14};
    }
};

} // namespace save_test
