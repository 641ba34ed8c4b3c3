// Text-based measures of panel parts: cells, jacks, pictures and the title
// bar's jacks.

#include "kelplugin/editor/patch/plan.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <string>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::widgets::text_width;

constexpr float name_size = 8.5f;  // control names
constexpr float label_size = 7.5f; // jack names and choice labels
constexpr float title_size = 10.0f;
constexpr float min_cell = 29.0f;

float count_width(unsigned n) {
    return text_width(std::to_string(n), label_size);
}

} // namespace

// Explicitly placed cells come first. Other cells are dealt row by row over the columns: with
// three columns, cell 5 is in the second row and third column.
Rect Cells::cell(std::size_t k) const {
    if (k < placed.size())
        return placed[k];
    // Counting at least one column keeps the division below valid when the plan has none; such
    // cells use a column at x = 3 of the least width.
    std::size_t c = std::max<std::size_t>(columns.size(), 1);
    std::size_t col = k % c;
    Column column = col < columns.size() ? columns[col] : Column{3.0f, min_cell};
    float y = top + pitch() * static_cast<float>(k / c);
    return {column.x, y, column.x + column.width, y + control_pitch};
}

// The ring is a 20 by 20 box centred across the cell: a cell from x = 0 to 40 with its top at 33
// gives (10, 35, 30, 55).
Rect knob_ring(const Rect& cell) {
    float cx = (cell.left + cell.right) / 2.0f;
    return {cx - 10.0f, cell.top + 2.0f, cx + 10.0f, cell.top + 22.0f};
}

Rect button_strip(const Rect& cell) {
    return {cell.left + 3.0f, cell.top + 4.0f, cell.right - 3.0f, cell.top + 19.0f};
}

// The caller's spacing is added to the control's name only, while button labels get a fixed 9. An
// index outside the spec gives the least width.
float cell_width(const rovivev::spec::Spec& spec, const PanelControl& control, float spacing) {
    float w = min_cell;
    switch (control.kind) {
    case PanelControl::Knob:
        if (control.index < spec.params.size())
            w = spacing + text_width(spec.params[control.index].name, name_size);
        break;
    case PanelControl::Steps:
        if (control.index < spec.params.size()) {
            const rovivev::spec::ParamSpec& p = spec.params[control.index];
            float labels = 0.0f;
            for (std::string_view label : p.choices)
                labels = std::max(labels, text_width(label, label_size));
            // Buttons without choice labels are measured by their count written as a number.
            if (p.choices.empty())
                labels = count_width(control.count);
            w = std::max(spacing + text_width(p.name, name_size), labels + 9.0f);
        }
        break;
    case PanelControl::Mode:
        if (control.index < spec.modes.size())
            w = std::max(spacing + text_width(spec.modes[control.index].name, name_size),
                         count_width(control.count) + 9.0f);
        break;
    }
    return std::max(w, min_cell);
}

float picture_height(std::string_view kind) {
    if (kind == "kel/Seq")
        return 66.0f;
    if (kind == "kel/Expr")
        return 33.0f;
    if (kind == "kel/Scope")
        return 68.0f;
    if (kind == "kel/Grains" || kind == "kel/Sampler" || kind == "kel/Wavetable")
        return 38.0f;
    return 0.0f;
}

// The upper limit equals the room of a footer row, so even a very long name fits a row of its own.
float jack_width(std::string_view name) {
    return std::clamp(text_width(name, label_size) + 4.0f, 15.0f, 247.0f);
}

// Places jacks from the right edge leftwards, so the last one is rightmost and the centres keep
// the order of the labels. Returns none when they would come too close to the title.
std::optional<TitleJacks> in_title(std::span<const std::string_view> labels,
                                   std::string_view title) {
    TitleJacks jacks;
    jacks.centres.resize(labels.size());
    float x = 251.0f;
    for (std::size_t i = labels.size(); i-- > 0;) {
        x -= jack_radius;
        jacks.centres[i] = {x, 8.5f};
        float label = labels[i].empty() ? 0.0f : text_width(labels[i], label_size) + 2.0f;
        // Passes the jack's left half, its label and a gap of 6; the label's room is therefore
        // left of its jack.
        x -= jack_radius + label + 6.0f;
    }
    // Gives back half of the last gap. A title 60 wide then needs this edge to be at 81 or more.
    jacks.edge = x + 3.0f;
    if (jacks.edge < text_width(title, title_size) + 21.0f)
        return std::nullopt;
    return jacks;
}

} // namespace kelplugin::editor::patch
