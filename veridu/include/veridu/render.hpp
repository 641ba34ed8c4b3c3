#pragma once

// Drawing a parsed document onto a canvas, with gradients, the caller's colour
// map and the recording of large solid fields.

#include "veridu/limits.hpp"
#include "veridu/raster.hpp"
#include "veridu/style.hpp"
#include "veridu/svg.hpp"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace veridu {

// A large, mostly opaque filled region, in picture pixels.
struct Field {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rgba color;
};

// What is known of the place where a colour is painted.
struct PaintContext {
    std::optional<Rgba> ground;
    bool recorded = false;
};

using ColorMap = std::function<Rgba(Rgba, const PaintContext&)>;
inline Rgba identity_color(Rgba c, const PaintContext&) {
    return c;
}

enum class Units { Unset, ObjectBoundingBox, UserSpaceOnUse };

struct Gradient {
    std::vector<Stop> stops;
    std::optional<std::string> coordinates[4];
    std::optional<std::string> href;
    std::optional<Affine> gradient_transform;
    bool radial = false;
    Units units = Units::Unset;
};
using Gradients = std::unordered_map<std::string, Gradient>;

// The target a document is drawn onto, handed back whole.
struct Onto {
    std::optional<Clip> clip;
    Canvas canvas;
    Cover cover;
    std::vector<Field> fields;
    float reference_height = 0;
    // What drawing may take; none for no bound.
    Budget* budget = nullptr;
    // Why the drawing stopped before its end: its rules or its budget ran out.
    std::optional<std::string> stopped;
};

// The newest field whose box holds the point, edges included.
std::optional<Rgba> ground_at(const std::vector<Field>& fields, Point p);

Gradient gradient_of(const Node& element, const Rules& rules);
// The gradient under `id` with its references followed (at most 8 links).
std::optional<Gradient> resolved(const std::string& id, const Gradients& table);
Rgba mean_color(const Gradient& g);

// Draws the document with `t` applied on top of its own transform. Art with
// more than `most_rules` style rules is not drawn.
Onto painted(Onto onto, const Svg& svg, const Affine& t, const ColorMap& map,
             std::size_t most_rules = limits.rules);

} // namespace veridu
