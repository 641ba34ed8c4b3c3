#include "gui/wrapped_field.hpp"

#include "gui/line_breaks.hpp"

#include <algorithm>

namespace kelvane_ui::gui {

SoftBreaks SoftBreaks::of(std::string_view text, float max_width,
                          const std::function<float(std::string_view)>& width_of) {
    SoftBreaks out{std::string(text), std::vector<bool>(text.size()), max_width};
    // A word longer than a line stays whole: breaking inside it would need a
    // byte the text doesn't have.
    const auto lines = break_lines(text, max_width, width_of, false);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::size_t at = lines[i].end;
        if (at < text.size() && text[at] == ' ' && lines[i + 1].begin > at) {
            out.shown[at] = '\n';
            out.soft[at] = true;
        }
    }
    return out;
}

std::string SoftBreaks::text() const {
    std::string out = shown;
    for (std::size_t i = 0; i < out.size() && i < soft.size(); ++i)
        if (soft[i])
            out[i] = ' ';
    return out;
}

bool SoftBreaks::stands_for(std::string_view text, float max_width) const {
    if (max_width != width || text.size() != shown.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != (soft[i] ? ' ' : shown[i]))
            return false;
    return true;
}

void SoftBreaks::follow(std::string_view edited) {
    const std::size_t most = std::min(shown.size(), edited.size());
    std::size_t head = 0;
    while (head < most && shown[head] == edited[head])
        ++head;
    std::size_t tail = 0;
    while (tail < most - head && shown[shown.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    std::vector<bool> marks(soft.begin(), soft.begin() + static_cast<std::ptrdiff_t>(head));
    marks.resize(edited.size() - tail, false);
    marks.insert(marks.end(), soft.end() - static_cast<std::ptrdiff_t>(tail), soft.end());
    shown = std::string(edited);
    soft = std::move(marks);
}

} // namespace kelvane_ui::gui
