#pragma once

// A module's own panel as read from its panel JSON: sizes and places in panel
// units from the top-left corner, y growing downwards.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_host {

struct PanelParam {
    std::size_t index = 0;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    std::string kind; // "knob", "slider", "button" or "switch"; anything else is a knob
    bool momentary = false;
};

struct PanelJack {
    std::size_t index = 0;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

struct PanelLight {
    std::size_t first = 0;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    std::vector<std::string> colors;
};

struct PanelSvg {
    std::string path;
    float w = 0;
    float h = 0;
};

struct PanelText {
    std::string text;
    std::string anchor; // "center" centres the text on its point
    float x = 0;
    float y = 0;
    float size = 0;
};

struct PanelLine {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

struct PanelScreen {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    std::vector<float> from;
};

struct Panel {
    float width = 0;
    float height = 0;
    std::vector<PanelParam> params;
    std::vector<PanelJack> inputs;
    std::vector<PanelJack> outputs;
    std::vector<PanelLight> lights;
    std::string art;
    std::vector<PanelSvg> svgs;
    std::string style; // "stock" for the editor's stock look
    std::vector<PanelText> texts;
    std::vector<PanelLine> lines;
    std::vector<PanelScreen> screens;
};

// Reads a module's panel JSON: the bytes up to the first NUL, with invalid
// UTF-8 read as U+FFFD. Any fault anywhere gives none.
std::optional<Panel> read_panel(std::string_view bytes);

// The port and knob counts of the module kind a panel belongs to.
struct PanelCounts {
    std::size_t params = 0;
    std::size_t inputs = 0;
    std::size_t outputs = 0;
};

// The panel with the entries that don't fit the kind or the panel removed;
// none when its width or height is out of range.
std::optional<Panel> validate_panel(Panel panel, const PanelCounts& counts);

} // namespace native_host
