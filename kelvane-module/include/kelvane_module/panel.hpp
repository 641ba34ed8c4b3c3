#pragma once

// A module's own panel: its size and where knobs, buttons, jacks, lights,
// texts, lines and screens go, in panel units from the top-left corner. Unless
// said otherwise, x and y are the centre of what is placed.
//
//     Panel p(255, 250, true);
//     p.knob(0, 32, 178, 22).label("Freq").input(0, 26, 230).label("In");
//     std::string json = p.to_json();

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelvane_module::panel {

// A control or jack: its kind ("knob" or "button"; empty for a jack), the
// parameter or port index and its rectangle (top-left corner, width, height).
struct ControlPlace {
    std::string kind;
    std::size_t index = 0;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

// A run of lights from light `first`, drawn in its rectangle with its colours
// ("#rrggbb").
struct LightPlace {
    std::size_t first = 0;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    std::vector<std::string> colors;
};

struct Text {
    std::string text;
    float x = 0;
    float y = 0;
    float size = 0;
    bool centred = false;
};

class Panel {
public:
    float width = 0;
    float height = 0;
    // The stock look: 13-unit jacks instead of 24, and the JSON carries the
    // style with the texts, lines and screens.
    bool stock = false;
    std::vector<ControlPlace> params;
    std::vector<ControlPlace> inputs;
    std::vector<ControlPlace> outputs;
    std::vector<LightPlace> lights;
    std::vector<Text> texts;
    std::vector<std::array<float, 4>> lines;   // x1, y1, x2, y2
    std::vector<std::array<float, 4>> screens; // x, y, w, h

    Panel(float width, float height, bool stock = false);

    // A knob of parameter `index`: the square of `size` centred on (x, y).
    Panel& knob(std::size_t index, float x, float y, float size);
    // A button of parameter `index`, `width` wide and 12 high, centred on (x, y).
    Panel& selector(std::size_t index, float x, float y, float width);
    // Jacks of ports `index`, squares centred on (x, y).
    Panel& input(std::size_t index, float x, float y);
    Panel& output(std::size_t index, float x, float y);
    // A centred text above the jack or below the control placed last; nothing
    // before anything is placed.
    Panel& label(std::string text);
    Panel& text(std::string text, bool centred, float x, float y, float size);
    // Lights from `first` in the square of `size` centred on (x, y).
    Panel& light(std::size_t first, std::vector<std::string> colors, float x, float y, float size);
    Panel& line(float x1, float y1, float x2, float y2);
    // A rectangle the module draws itself (top-left corner, width, height).
    Panel& screen(float x, float y, float w, float h);

    // The panel JSON: compact, lists joined by ", "; style, texts, lines and
    // screens only for the stock look.
    std::string to_json() const;

private:
    struct Placed {
        bool jack = false;
        float x = 0;
        float y = 0;
        float w = 0;
        float h = 0;
    };
    float jack_size() const { return stock ? 13.0f : 24.0f; }
    Panel& place(std::vector<ControlPlace>& list, ControlPlace c, bool jack);

    std::optional<Placed> last_;
};

} // namespace kelvane_module::panel
