#pragma once

// A checked keyboard definition: the playing surface, its keys and what they
// play, and how touches turn into velocity and expression.

#include "rovivev/result.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace keyboards {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

// (x, y) is the top-left corner; layout units grow rightward and downward.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const Rect&) const = default;
};

// Corners in drawing order.
struct Polygon {
    std::vector<Point> corners;
    bool operator==(const Polygon&) const = default;
};

using Shape = std::variant<Rect, Polygon>;

enum class Action : std::uint8_t { octave_up, octave_down };

struct Key {
    Shape shape;
    std::optional<std::uint8_t> note;
    std::optional<std::uint8_t> channel; // none: the definition's channel
    std::optional<std::uint8_t> cc;      // a controller held while pressed
    std::optional<Action> action;
    std::optional<std::string> label;
    std::optional<std::string> color; // "#" and hexadecimal digits
    bool operator==(const Key&) const = default;
};

struct Velocity {
    struct Fixed {
        float value = 0.0f;
        bool operator==(const Fixed&) const = default;
    };
    // From min at the key's top edge to max at its bottom edge.
    struct Position {
        float min = 0.3f;
        float max = 1.0f;
        bool operator==(const Position&) const = default;
    };
    // By the pointer's pressure, or by position when it reports none.
    struct Pressure {
        float min = 0.3f;
        float max = 1.0f;
        bool operator==(const Pressure&) const = default;
    };
    std::variant<Fixed, Position, Pressure> mode = Position{};
    bool operator==(const Velocity&) const = default;
};

enum class Slide : std::uint8_t { none, glissando, bend };

// One failure of reading or checking, as its message.
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
    // Error("…") with the message quoted and escaped.
    std::string debug() const;
};

struct KeyboardDef {
    std::optional<std::string> format;
    std::uint32_t version = 1;
    std::string name;
    std::array<float, 2> size{}; // width, height
    std::uint8_t channel = 0;
    Velocity velocity;
    Slide slide = Slide::glissando;
    float bend_per_width = 1.0f; // semitones per key width when sliding bends
    bool timbre = false;
    bool pressure = true;
    std::vector<Key> keys; // the hit test tries the last key first
    bool operator==(const KeyboardDef&) const = default;

    // Reads and checks a definition text.
    static rovivev::Result<KeyboardDef, Error> from_json(std::string_view text);
};

// `text` in double quotes with backslash escapes, as error messages show it.
std::string quoted(std::string_view text);

} // namespace keyboards
