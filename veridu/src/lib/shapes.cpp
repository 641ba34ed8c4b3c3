/*
 * Turns a shape element's name and declarations into outlines of lines and cubic curves.
 * `outlines` picks the builder by name, and lengths pass through `Lengths`, which resolves
 * horizontal values against vw and vertical ones against vh. Nullopt means that a needed value is
 * missing or unreadable, or that the name isn't handled here. For a rect, circle or ellipse an
 * empty list means instead that a size isn't above zero.
 */
#include "veridu/outline.hpp"
#include "veridu/text.hpp"

#include <algorithm>
#include <cmath>

namespace veridu {
namespace {

constexpr float kappa = 0.5522848f;
// This is 1 - kappa, the same curve handle measured from the box corner instead of from the end of
// the arc: for a radius of 10 it lies 4.48 from the corner.
constexpr float corner = 0.44771522f;

struct Lengths {
    const Declarations& list;
    float vw, vh, font;

    std::optional<float> read(std::string_view name, float base) const {
        const std::string* v = declared(list, name);
        return v ? length(*v, base, font) : std::nullopt;
    }
    std::optional<float> x(std::string_view name) const { return read(name, vw); }
    std::optional<float> y(std::string_view name) const { return read(name, vh); }
};

std::optional<std::vector<Outline>> rect(const Lengths& l) {
    float x = l.x("x").value_or(0), y = l.y("y").value_or(0);
    auto w = l.x("width"), h = l.y("height");
    if (!w || !h)
        return std::nullopt;
    std::vector<Outline> out;
    // Written as a negated test so that NaN also ends here; past it both upper bounds of the
    // clamps below are above zero.
    if (!(*w > 0) || !(*h > 0))
        return out;
    auto rx = l.x("rx"), ry = l.y("ry");
    // A radius given alone serves both axes and is copied before clamping: rx 20 on a 100 by 10
    // rect gives r1 = 20 and r2 = 5.
    if (rx && !ry)
        ry = rx;
    if (ry && !rx)
        rx = ry;
    float r1 = std::clamp(rx.value_or(0), 0.0f, *w / 2);
    float r2 = std::clamp(ry.value_or(0), 0.0f, *h / 2);
    Outline o;
    o.closed = true;
    float x1 = x + *w, y1 = y + *h;
    if (!(r1 > 0) || !(r2 > 0)) {
        // Three lines are enough, since `closed` supplies the fourth side.
        o.start = {x, y};
        o.segments = {Line{{x1, y}}, Line{{x1, y1}}, Line{{x, y1}}};
    } else {
        float q = corner;
        o.start = {x + r1, y};
        o.segments = {
            Line{{x1 - r1, y}},  Cubic{{x1 - q * r1, y}, {x1, y + q * r2}, {x1, y + r2}},
            Line{{x1, y1 - r2}}, Cubic{{x1, y1 - q * r2}, {x1 - q * r1, y1}, {x1 - r1, y1}},
            Line{{x + r1, y1}},  Cubic{{x + q * r1, y1}, {x, y1 - q * r2}, {x, y1 - r2}},
            Line{{x, y + r2}},   Cubic{{x, y + q * r2}, {x + q * r1, y}, {x + r1, y}}};
    }
    out.push_back(std::move(o));
    return out;
}

std::optional<std::vector<Outline>> points_shape(const Declarations& list, bool closed) {
    const std::string* v = declared(list, "points");
    if (!v)
        return std::nullopt;
    auto n = numbers(*v);
    if (n.size() < 2)
        return std::nullopt;
    Outline o;
    o.start = {n[0], n[1]};
    o.closed = closed;
    // An odd number at the end is dropped: "0,0 10,0 10" gives a start and one line to (10, 0).
    for (std::size_t i = 2; i + 1 < n.size(); i += 2)
        o.segments.push_back(Line{{n[i], n[i + 1]}});
    return std::vector<Outline>{std::move(o)};
}

} // namespace

Outline ellipse(float cx, float cy, float rx, float ry) {
    float k = kappa;
    Outline o;
    // Starts at the rightmost point and passes (cx, cy + ry) first; the last curve ends exactly on
    // the start.
    o.start = {cx + rx, cy};
    o.closed = true;
    o.segments = {Cubic{{cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry}},
                  Cubic{{cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy}},
                  Cubic{{cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry}},
                  Cubic{{cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy}}};
    return o;
}

std::optional<std::vector<Outline>> outlines(std::string_view name, const Declarations& list,
                                             float vw, float vh, float font_size) {
    Lengths l{list, vw, vh, font_size};
    if (name == "rect")
        return rect(l);
    if (name == "circle") {
        // The base for r is the root mean square of both sizes: 300 by 400 gives about 353.6.
        auto r = l.read("r", std::sqrt((vw * vw + vh * vh) / 2));
        if (!r)
            return std::nullopt;
        std::vector<Outline> out;
        if (*r > 0)
            out.push_back(ellipse(l.x("cx").value_or(0), l.y("cy").value_or(0), *r, *r));
        return out;
    }
    if (name == "ellipse") {
        auto rx = l.x("rx"), ry = l.y("ry");
        if (!rx || !ry)
            return std::nullopt;
        std::vector<Outline> out;
        if (*rx > 0 && *ry > 0)
            out.push_back(ellipse(l.x("cx").value_or(0), l.y("cy").value_or(0), *rx, *ry));
        return out;
    }
    if (name == "line") {
        Outline o;
        o.start = {l.x("x1").value_or(0), l.y("y1").value_or(0)};
        o.segments = {Line{{l.x("x2").value_or(0), l.y("y2").value_or(0)}}};
        return std::vector<Outline>{std::move(o)};
    }
    if (name == "polyline")
        return points_shape(list, false);
    if (name == "polygon")
        return points_shape(list, true);
    if (name == "path") {
        const std::string* d = declared(list, "d");
        if (!d)
            return std::nullopt;
        return path_outlines(*d);
    }
    return std::nullopt;
}

} // namespace veridu
