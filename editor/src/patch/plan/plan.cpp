// The default panel of a module kind: the one-row panel when the controls and
// jacks fit side by side, else columns of cells with the jacks in rows below.

#include "kelplugin/editor/patch/plan.hpp"
#include "kelplugin/editor/patch/titles.hpp"

#include <algorithm>
#include <numeric>
#include <string>

namespace kelplugin::editor::patch {

namespace {

using rovivev::spec::PortSpec;
using rovivev::spec::Spec;

// The single row spans x = 4 to 251, like a row of the footer.
constexpr float row_room = 247.0f;
constexpr float column_room = 249.0f;
constexpr float min_cell = 29.0f;
constexpr std::size_t max_columns = 8;

// An input that the panel shows as a jack of its own or beside a knob.
bool plain(const PortSpec& p) {
    return !p.retired && !p.hidden;
}

bool beside_knob(const PortSpec& p) {
    return plain(p) && p.knob.has_value();
}

// Inputs tied to a knob do not count. One match is enough to send the other plain inputs towards
// the title bar as well.
bool audio_in(const PortSpec& p) {
    return plain(p) && !p.knob && p.signal == rovivev::spec::audio;
}

// The title the bar must leave room for: the display name and a number.
std::string title_of(const Spec& spec) {
    return std::string(short_name(spec.kind)) + "2";
}

float sum(const std::vector<float>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0f);
}

std::vector<std::string_view> names_of(const Spec& spec, const std::vector<std::size_t>& inputs) {
    std::vector<std::string_view> names;
    for (std::size_t i : inputs)
        names.push_back(spec.inputs[i].name);
    return names;
}

std::vector<std::string_view> output_names(const Spec& spec) {
    std::vector<std::string_view> names;
    for (const PortSpec& p : spec.outputs)
        names.push_back(p.name);
    return names;
}

std::vector<float> cell_widths(const Spec& spec, const std::vector<PanelControl>& controls,
                               float spacing) {
    std::vector<float> w;
    for (const PanelControl& c : controls)
        w.push_back(cell_width(spec, c, spacing));
    return w;
}

// Gives every port of the spec an entry, so places can be set by spec index. Retired and hidden
// inputs simply keep the empty one.
Plan empty_places(const Spec& spec) {
    Plan p;
    p.inputs.assign(spec.inputs.size(), Place{});
    p.outputs.assign(spec.outputs.size(), Place{});
    return p;
}

// Controls and jacks in one row; none when they do not fit.
std::optional<Plan> compact(const Spec& spec, const std::vector<PanelControl>& controls) {
    if (controls.empty())
        return std::nullopt;
    // Only button rows and modes may stand in the single row; one ordinary knob sends the whole
    // panel to general().
    if (std::any_of(controls.begin(), controls.end(),
                    [](const PanelControl& c) { return c.kind == PanelControl::Knob; }))
        return std::nullopt;
    // Inputs beside a knob are likewise left to general(), the layout that puts inputs on
    // controls.
    if (std::any_of(spec.inputs.begin(), spec.inputs.end(), beside_knob))
        return std::nullopt;

    Plan p = empty_places(spec);
    p.cells.top = picture_height(spec.kind) + 17.0f;
    const float jack_y = p.cells.top + 19.0f;

    // Maps a position among the plain inputs back to its index in the spec, which differs once an
    // input is retired or hidden.
    std::vector<std::size_t> inputs;
    for (std::size_t i = 0; i < spec.inputs.size(); ++i)
        if (plain(spec.inputs[i]))
            inputs.push_back(i);
    std::vector<std::size_t> in_row;
    // With an audio input, all plain inputs go to the title bar and in_row stays empty, so they
    // take no width from the row.
    if (std::any_of(spec.inputs.begin(), spec.inputs.end(), audio_in)) {
        std::vector<std::string_view> names = names_of(spec, inputs);
        std::optional<TitleJacks> title = in_title(names, title_of(spec));
        // general() tries the title again and can fall back to jack rows above the controls, which
        // a one-row panel has no space for.
        if (!title)
            return std::nullopt;
        for (std::size_t j = 0; j < inputs.size(); ++j)
            p.inputs[inputs[j]].where = Place::At{title->centres[j].x, title->centres[j].y};
        p.title_end = title->edge;
    } else {
        in_row = inputs;
    }

    std::vector<float> in_widths, out_widths;
    for (std::size_t i : in_row)
        in_widths.push_back(jack_width(spec.inputs[i].name));
    for (const PortSpec& o : spec.outputs)
        out_widths.push_back(jack_width(o.name));
    std::vector<float> cells = cell_widths(spec, controls, 2.5f);
    // The gap of 8 is needed only before outputs. Inputs of 40, cells of 100 and outputs of 60
    // need 40 + 100 + 68 = 208, which fits in 247.
    float outs = out_widths.empty() ? 0.0f : sum(out_widths) + 8.0f;
    if (sum(in_widths) + sum(cells) + outs > row_room)
        return std::nullopt;

    float x = 4.0f;
    for (std::size_t j = 0; j < in_row.size(); ++j) {
        p.inputs[in_row[j]].where = Place::At{x + in_widths[j] / 2.0f, jack_y};
        x += in_widths[j];
    }
    // Each control gets a column of its own, so cell(k) stays in the first row for all of them.
    for (float w : cells) {
        p.cells.columns.push_back({x, w});
        x += w;
    }
    // Outputs are set against the right edge, and unused room falls between them and the cells.
    x = 251.0f - sum(out_widths);
    for (std::size_t j = 0; j < out_widths.size(); ++j) {
        p.outputs[j].where = Place::At{x + out_widths[j] / 2.0f, jack_y};
        x += out_widths[j];
    }
    p.cells.count = controls.size();
    p.cells.one_row = true;
    p.height = p.cells.top + compact_pitch;
    return p;
}

// The widths of C columns of cells: the widest cell of each, at most 249; a
// column without a cell is 29 wide.
std::vector<float> column_widths(std::size_t c, const std::vector<float>& cells) {
    std::vector<float> cols(c, min_cell);
    // Cells are dealt to columns in turn, as in Cells::cell(): of five cells in three columns, the
    // first column holds cells 0 and 3 and takes the wider of the two.
    for (std::size_t k = 0; k < cells.size(); ++k)
        cols[k % c] = std::max(cols[k % c], std::min(cells[k], column_room));
    return cols;
}

// Settles the columns first, then the inputs that sit on controls or above them, and the footer
// last, because each step needs the positions found before it.
Plan general(const Spec& spec, const std::vector<PanelControl>& controls) {
    Plan p = empty_places(spec);
    const std::size_t n = controls.size();

    // Starts with one column per control, up to eight. At least one is kept even without controls,
    // as the row count below divides by c.
    std::size_t c = std::min(std::max<std::size_t>(n, 1), max_columns);
    const std::vector<float> narrowest = cell_widths(spec, controls, 2.5f);
    // Drops columns until the tightest spacing fits. One column always does, because
    // column_widths() limits it to 249.
    while (c >= 2 && sum(column_widths(c, narrowest)) > column_room)
        --c;
    std::vector<float> cols = column_widths(c, narrowest);
    // The number of columns is now fixed. The widest spacing that still fits is used, and if none
    // of the three does, the widths at 2.5 stay.
    for (float spacing : {6.0f, 4.5f, 3.5f}) {
        std::vector<float> tried = column_widths(c, cell_widths(spec, controls, spacing));
        if (sum(tried) <= column_room) {
            cols = std::move(tried);
            break;
        }
    }
    // Columns are centred on the panel, but a set narrower than 232 starts where one of 232 would.
    // The left margin never drops below 3.
    float x = std::max((panel_width - std::max(sum(cols), 232.0f)) / 2.0f, 3.0f);
    for (float w : cols) {
        p.cells.columns.push_back({x, w});
        x += w;
    }
    p.cells.count = n;
    float top = picture_height(spec.kind) + 17.0f;

    // Inputs beside a knob sit on the first control that shows their knob;
    // the other plain inputs gather for the footer.
    std::vector<std::pair<std::size_t, std::size_t>> on_control; // (input, control)
    std::vector<std::size_t> group;
    for (std::size_t i = 0; i < spec.inputs.size(); ++i) {
        const PortSpec& in = spec.inputs[i];
        if (!plain(in))
            continue;
        // If no control shows the knob, for example because the parameter is hidden, the input
        // falls through to the group and still gets a jack.
        if (in.knob) {
            auto shows = [&](const PanelControl& ctl) {
                return ctl.kind != PanelControl::Mode && ctl.index == *in.knob;
            };
            auto found = std::find_if(controls.begin(), controls.end(), shows);
            if (found != controls.end()) {
                on_control.emplace_back(i, static_cast<std::size_t>(found - controls.begin()));
                continue;
            }
        }
        group.push_back(i);
    }

    // Without an audio input the whole group goes to the footer. With one, the footer keeps
    // outputs only, and the group goes to the title bar or above the controls.
    std::vector<std::size_t> footer_inputs = group;
    if (!group.empty() && std::any_of(spec.inputs.begin(), spec.inputs.end(), audio_in)) {
        footer_inputs.clear();
        std::vector<std::string_view> names = names_of(spec, group);
        if (std::optional<TitleJacks> title = in_title(names, title_of(spec))) {
            for (std::size_t j = 0; j < group.size(); ++j)
                p.inputs[group[j]].where = Place::At{title->centres[j].x, title->centres[j].y};
            p.title_end = title->edge;
        } else {
            // Rows of input jacks above the controls.
            Footer above = foot(names, {}, top);
            for (std::size_t j = 0; j < group.size(); ++j)
                p.inputs[group[j]].where = Place::At{above.inputs[j].x, above.inputs[j].y};
            // The input rows push the controls down by their height, so top must be final before
            // any cell is worked out.
            top += jack_pitch * static_cast<float>(above.rows);
        }
    }
    p.cells.top = top;

    // cell() reads both the columns and the top, which is why these inputs had to wait until now.
    for (auto [input, k] : on_control) {
        Rect cell = p.cells.cell(k);
        bool buttons = controls[k].kind == PanelControl::Steps;
        p.inputs[input].where =
            Place::Control{buttons, buttons ? button_strip(cell) : knob_ring(cell)};
    }

    // Rounds up, so 7 controls in 3 columns take 3 rows. No controls take none, and the footer
    // then starts right at the top of the cells.
    std::size_t rows_of_cells = (n + c - 1) / c;
    float footer_top = top + control_pitch * static_cast<float>(rows_of_cells);
    std::vector<std::string_view> outs = output_names(spec);
    Footer f = foot(names_of(spec, footer_inputs), outs, footer_top);
    for (std::size_t j = 0; j < footer_inputs.size(); ++j)
        p.inputs[footer_inputs[j]].where = Place::At{f.inputs[j].x, f.inputs[j].y};
    for (std::size_t j = 0; j < outs.size(); ++j)
        p.outputs[j].where = Place::At{f.outputs[j].x, f.outputs[j].y};
    // Below the jack rows 2 is added; a panel without footer jacks ends 5 below its cells.
    p.height = f.rows > 0 ? footer_top + jack_pitch * static_cast<float>(f.rows) + 2.0f
                          : footer_top + 5.0f;
    return p;
}

} // namespace

// The one-row panel is tried first. general() always yields a plan, so every spec gets one.
Plan plan(const Spec& spec) {
    std::vector<PanelControl> shown = controls(spec);
    if (std::optional<Plan> one_row = compact(spec, shown))
        return std::move(*one_row);
    return general(spec, shown);
}

// Lays out unnamed jacks with the footer's rules and plans no controls. Each port gets a place, in
// order.
Plan plain_plan(std::size_t inputs, std::size_t outputs) {
    const float top = 33.0f;
    std::vector<std::string_view> ins(inputs), outs(outputs);
    Footer f = foot(ins, outs, top);
    Plan p;
    p.cells.top = top;
    for (Point c : f.inputs)
        p.inputs.push_back({Place::At{c.x, c.y}});
    for (Point c : f.outputs)
        p.outputs.push_back({Place::At{c.x, c.y}});
    // Without any jacks the height is top + 5, the same margin that general() leaves.
    p.height = f.rows > 0 ? top + jack_pitch * static_cast<float>(f.rows) + 2.0f : 38.0f;
    return p;
}

} // namespace kelplugin::editor::patch
