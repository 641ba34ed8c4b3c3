/*
 * Reads gradient elements and answers colour questions about them. gradient_of records what one
 * element states and leaves the rest unset; resolved later fills those gaps along the chain of
 * references in the table. That split lets an element refer to one that is read after it.
 * mean_color and ground_at reduce a gradient or a stack of fields to a single colour.
 */
#include "veridu/render.hpp"
#include "veridu/text.hpp"

#include <algorithm>

namespace veridu {
namespace {

// "offset" and "stop-opacity": a number or a percentage.
std::optional<float> fraction(std::string_view v) {
    v = trimmed(v);
    if (v.ends_with('%')) {
        auto n = number(v.substr(0, v.size() - 1));
        return n ? std::optional<float>(*n / 100) : std::nullopt;
    }
    return number(v);
}

} // namespace

Gradient gradient_of(const Node& element, const Rules& rules) {
    Gradient g;
    g.radial = element.name == "radialGradient";
    static constexpr const char* linear_keys[4] = {"x1", "y1", "x2", "y2"};
    static constexpr const char* radial_keys[3] = {"cx", "cy", "r"};
    // The slots are shared: slot 0 holds x1 for a linear gradient and cx for a radial one.
    for (int i = 0; i < (g.radial ? 3 : 4); ++i)
        if (const std::string* v = element.attribute(g.radial ? radial_keys[i] : linear_keys[i]))
            g.coordinates[i] = *v;
    if (const std::string* u = element.attribute("gradientUnits"))
        g.units = *u == "userSpaceOnUse" ? Units::UserSpaceOnUse : Units::ObjectBoundingBox;
    if (const std::string* t = element.attribute("gradientTransform"))
        g.gradient_transform = transform(*t);
    // The plain href wins over the older xlink form when both are present.
    const std::string* href = element.attribute("href");
    if (!href)
        href = element.attribute("xlink:href");
    if (href) {
        std::string_view h = *href;
        while (h.starts_with('#'))
            h.remove_prefix(1);
        g.href = std::string(h);
    }
    for (const Node& child : element.children) {
        if (child.name != "stop")
            continue;
        Stop s{0, {0, 0, 0, 1}};
        float opacity = 1;
        for (const auto& [name, value] : properties(child.attributes, rules)) {
            if (name == "offset")
                s.offset = fraction(value).value_or(0.0f);
            else if (name == "stop-color")
                s.color = color(value).value_or(s.color);
            else if (name == "stop-opacity")
                opacity = fraction(value).value_or(1.0f);
        }
        s.offset = std::clamp(s.offset, 0.0f, 1.0f);
        // Keeps offsets from falling, as the halving search in stop_color requires: 0.6 followed
        // by 0.4 is stored as 0.6 twice.
        if (!g.stops.empty())
            s.offset = std::max(s.offset, g.stops.back().offset);
        // Applied after the loop, so stop-color and stop-opacity may come in either order.
        s.color.a *= std::clamp(opacity, 0.0f, 1.0f);
        g.stops.push_back(s);
    }
    return g;
}

// Gives a copy with inherited values filled in, or nothing if the id is unknown. A broken
// reference ends the chain but keeps what was found.
std::optional<Gradient> resolved(const std::string& id, const Gradients& table) {
    auto found = table.find(id);
    if (found == table.end())
        return std::nullopt;
    Gradient out = found->second;
    std::optional<std::string> next = out.href;
    // The fixed number of links also ends chains that refer back to themselves.
    for (int link = 0; link < 8 && next; ++link) {
        auto ref = table.find(*next);
        if (ref == table.end())
            break;
        const Gradient& r = ref->second;
        // Gaps alone are filled, so the nearest gradient in the chain that states a value wins.
        if (out.stops.empty())
            out.stops = r.stops;
        // Slots mean different things in the two kinds, so coordinates pass only between gradients
        // of the same kind.
        if (out.radial == r.radial)
            for (int i = 0; i < 4; ++i)
                if (!out.coordinates[i])
                    out.coordinates[i] = r.coordinates[i];
        if (out.units == Units::Unset)
            out.units = r.units;
        if (!out.gradient_transform)
            out.gradient_transform = r.gradient_transform;
        next = r.href;
    }
    return out;
}

// A plain average that ignores offsets and so the width of each band. With no stops the divisor is
// 1 and the result stays zero.
Rgba mean_color(const Gradient& g) {
    Rgba sum{};
    for (const Stop& s : g.stops) {
        sum.r += s.color.r;
        sum.g += s.color.g;
        sum.b += s.color.b;
        sum.a += s.color.a;
    }
    float n = static_cast<float>(std::max<std::size_t>(g.stops.size(), 1));
    return {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
}

std::optional<Rgba> ground_at(const std::vector<Field>& fields, Point p) {
    // Searches from the back, so where fields overlap the last one added wins. Borders count as
    // inside.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (p.x >= it->x0 && p.x <= it->x1 && p.y >= it->y0 && p.y <= it->y1)
            return it->color;
    return std::nullopt;
}

} // namespace veridu
