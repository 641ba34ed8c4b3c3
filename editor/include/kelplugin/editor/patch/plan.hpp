#pragma once

// The default layout of a module panel, worked out from its spec: columns of
// control cells, the jacks in the footer rows or in the title bar, and the
// panel's height. Panels are 255 pixels wide; all lengths are panel pixels at
// zoom 1 from the panel's top-left corner.

#include "kelplugin/editor/patch/controls.hpp"
#include "kelplugin/editor/patch/rect.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace kelplugin::editor::patch {

inline constexpr float panel_width = 255.0f;
inline constexpr float control_pitch = 36.0f; // between control rows
inline constexpr float compact_pitch = 27.0f; // the control row of a one-row panel
inline constexpr float jack_pitch = 27.0f;    // between footer rows
inline constexpr float jack_radius = 4.5f;

// Where one jack of a panel goes.
struct Place {
    // A free jack centred on this point.
    struct At {
        float x = 0.0f;
        float y = 0.0f;
        bool operator==(const At&) const = default;
    };
    // No jack on this panel.
    struct Off {
        bool operator==(const Off&) const = default;
    };
    // The jack sits on a control: on a knob's ring (buttons false), or on a
    // strip of a row of step buttons.
    struct Control {
        bool buttons = false;
        Rect rect;
        bool operator==(const Control&) const = default;
    };

    std::variant<At, Off, Control> where = Off{};

    const At* at() const { return std::get_if<At>(&where); }
    const Control* control() const { return std::get_if<Control>(&where); }
    bool off() const { return std::holds_alternative<Off>(where); }
    bool operator==(const Place&) const = default;
};

struct Column {
    float x = 0.0f;
    float width = 0.0f;
    bool operator==(const Column&) const = default;
};

// Where the controls go. Control k lies in column k mod C and control row
// k div C, unless `placed` has an entry k.
struct Cells {
    std::vector<Column> columns;
    std::vector<Rect> placed; // cells an arrangement puts explicitly
    std::size_t count = 0;    // the number of controls
    float top = 0.0f;         // the y of the first control row
    bool one_row = false;     // controls and jacks share one row

    float pitch() const { return one_row ? compact_pitch : control_pitch; }
    // The cell of control k: its placed rectangle, else from the column grid
    // (a missing column is 29 wide at x 3); one control row high.
    Rect cell(std::size_t k) const;

    bool operator==(const Cells&) const = default;
};

struct Plan {
    Cells cells;
    float height = 0.0f;
    // Where the jacks in the title bar begin; the panel width when none is there.
    float title_end = panel_width;
    std::vector<Place> inputs;  // one per input of the spec, in port order
    std::vector<Place> outputs; // one per output

    bool operator==(const Plan&) const = default;
};

// The plan of a module kind.
Plan plan(const rovivev::spec::Spec& spec);

// The plan of a module without a spec: unnamed jacks in footer rows.
Plan plain_plan(std::size_t inputs, std::size_t outputs);

// The width of one control's cell at spacing p, never below 29.
float cell_width(const rovivev::spec::Spec& spec, const PanelControl& control, float spacing);

// The ring of a knob in its cell, and the strip of a row of step buttons in
// its cell that an input's jack sits on.
Rect knob_ring(const Rect& cell);
Rect button_strip(const Rect& cell);

// The height of the picture band above the controls of a kind (0 for most).
float picture_height(std::string_view kind);

// The width a jack takes with its name.
float jack_width(std::string_view name);

struct Footer {
    std::vector<Point> inputs;
    std::vector<Point> outputs;
    std::size_t rows = 0;
};

// Jack rows from `top` down: inputs from the left, outputs to the right, in a
// shared row when they fit together.
Footer foot(std::span<const std::string_view> inputs, std::span<const std::string_view> outputs,
            float top);

struct TitleJacks {
    std::vector<Point> centres; // in label order
    float edge = 0.0f;          // the left edge of the jacks and their labels
};

// Jacks in the title bar, laid out leftwards from its right end; none when
// they leave too little room for the title.
std::optional<TitleJacks> in_title(std::span<const std::string_view> labels,
                                   std::string_view title);

} // namespace kelplugin::editor::patch
