#pragma once

// The fixed panels of the legacy module types: for each type, how every knob
// shows its value, where its jacks, controls, texts, rules, boxes and lights
// sit (pixels from the panel's top-left corner at zoom 1), and its height.

#include "kelplugin/editor/icons.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace kelplugin::editor::panels {

// The display kind of a knob that shows its value through its parameter
// description instead of the legacy read-outs.
inline constexpr std::uint8_t no_display = 79;

// Dependency bytes 0..127 name a knob of the module, 128..255 mode selector
// byte − 128.
inline constexpr std::uint8_t mode_dependency = 128;

// How one knob shows its value: a display kind fed with up to two other values
// of the same module.
struct Display {
    std::uint8_t kind = no_display;
    std::array<std::uint8_t, 2> bytes{};
    std::uint8_t count = 0;

    constexpr std::span<const std::uint8_t> dependencies() const { return {bytes.data(), count}; }
};

// Panel items. The order of the alternatives in `Item` is their kind number:
// 0 a jack, 1 to 9 the controls, 10 to 14 the decorations.
struct Jack {
    std::uint8_t index = 0; // the input or output number
    std::uint8_t input = 0; // non-zero for an input, 0 for an output
    std::int16_t x = 0, y = 0;
};

// Knob size classes: 0 18×18, 1 22×22, 2 26×26, 3 18×18, 4 22×22 (3 and 4
// snap back to their centre), 5 11×60 and 6 11×74 (vertical sliders).
struct Knob {
    std::uint8_t param = 0;
    std::uint8_t size = 0;
    std::int16_t x = 0, y = 0;
};

// On/off button. Face 0 is the power icon, the character '0' shows the label,
// any other code is that icon kind.
struct Switch {
    std::uint8_t param = 0;
    std::uint8_t face = 0;
    bool momentary = false;
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0;
    std::string_view label;
};

// One button that steps through the choices.
struct Cycle {
    std::uint8_t param = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0;
    std::span<const icons::Face> faces;
};

// A row (or column) of `count` buttons, one per choice, `pitch` apart.
struct Choices {
    std::uint8_t param = 0;
    std::uint8_t count = 0;
    bool vertical = false;
    std::int16_t x = 0, y = 0;
    std::uint16_t pitch = 0;
    std::span<const icons::Face> faces;
};

// `columns` × `rows` choice buttons.
struct Grid {
    std::uint8_t param = 0;
    std::uint8_t columns = 0;
    std::uint8_t rows = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t pitch = 0;
    std::span<const icons::Face> faces;
};

// "−" and "+" buttons, side by side or stacked.
struct Steps {
    std::uint8_t param = 0;
    bool stacked = false;
    std::int16_t x = 0, y = 0;
};

// The output-shape button (positive, negative, bipolar and their inversions).
struct Shape {
    std::uint8_t param = 0;
    std::int16_t x = 0, y = 0;
};

// A mode selector.
struct Mode {
    std::uint8_t mode = 0;
    std::uint8_t count = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0, height = 0;
    std::span<const icons::Face> faces;
};

// A value box showing a knob's text with display kind `code`.
struct Value {
    std::uint8_t param = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0;
    std::uint8_t code = no_display;
};

// A fixed text; size code 9 is the normal label size.
struct Text {
    std::uint8_t size = 9;
    std::int16_t x = 0, y = 0;
    std::string_view text;
};

struct Line {
    std::uint8_t vertical = 0;
    std::uint8_t thick = 0;
    std::int16_t x = 0, y = 0;
    std::int16_t length = 0;
};

struct Box {
    std::int16_t x = 0, y = 0;
    std::int16_t width = 0, height = 0;
};

// A lamp showing one of the module's lights (round, or a small bar).
struct Light {
    std::uint8_t number = 0;
    std::uint8_t rectangular = 0;
    std::int16_t x = 0, y = 0;
};

// A small level meter showing one of the module's lights.
struct LevelBar {
    std::uint8_t number = 0;
    std::int16_t x = 0, y = 0;
};

using Item = std::variant<Jack, Knob, Switch, Cycle, Choices, Grid, Steps, Shape, Mode, Value, Text,
                          Line, Box, Light, LevelBar>;

struct Panel {
    std::string_view name;             // the record's name, after the module type
    std::uint8_t type = 0;             // the legacy type number
    std::uint8_t height = 0;           // in grid rows of 15 pixels
    std::span<const Display> displays; // one per knob, in knob order
    std::span<const Item> items;
};

// The panel of a legacy type number; null for types without one.
const Panel* panel(std::uint8_t type);

// Every record, grouped by category.
std::span<const Panel* const> all();

} // namespace kelplugin::editor::panels
