#pragma once

// The many-line text field's lines wrap at its width. The library's field has
// no wrap of its own: it edits the text with the spaces where lines break
// turned into line feeds. A space and a line feed are one byte each, so places
// in the text and in what the field edits are the same, and the marks of those
// breaks turn them back into spaces.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane_ui::gui {

struct SoftBreaks {
    std::string shown;      // what the field edits
    std::vector<bool> soft; // per byte of `shown`: a line feed that stands for a space
    float width = -1;       // the width the lines were broken for

    // The text broken into lines no wider than `max_width` at its spaces.
    static SoftBreaks of(std::string_view text, float max_width,
                         const std::function<float(std::string_view)>& width_of);
    // The text that `shown` stands for.
    std::string text() const;
    // Whether these are the lines of `text` at `max_width`: a text laid out
    // once is not laid out again each frame, however long it is.
    bool stands_for(std::string_view text, float max_width) const;
    // Follows an edit of the field from `shown` to `edited`: the marks before
    // and after the bytes that changed keep their places; what was typed is
    // the user's own.
    void follow(std::string_view edited);
};

} // namespace kelvane_ui::gui
