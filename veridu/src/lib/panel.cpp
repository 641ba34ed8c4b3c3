#include "veridu/panel.hpp"
#include "lib/box.hpp"
#include "veridu/outline.hpp"
#include "veridu/text.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace veridu {
namespace {

constexpr int max_depth = 64;

std::string size_error(std::uint32_t w, std::uint32_t h) {
    return "it would be " + std::to_string(w) + " \u00d7 " + std::to_string(h) + " pixels";
}

std::uint32_t own_side(float v) {
    float up = std::ceil(v);
    if (!(up >= 1))
        return 1;
    return up < 4294967296.0f ? static_cast<std::uint32_t>(up) : UINT32_MAX;
}

Style root_style(const Svg& svg, const Rules& rules) {
    Style root;
    root.transform = svg.transform;
    return Style::with(root, without_transform(properties(svg.root.attributes, rules)), 100);
}

float style_base(const Svg& svg) {
    return std::sqrt((svg.view_width * svg.view_width + svg.view_height * svg.view_height) / 2);
}

struct Search {
    const Svg& svg;
    const Rules& rules;

    std::optional<Rgba> shape(const Node& e, const Style& parent, int depth) const {
        if (depth > max_depth || non_rendering(e.name))
            return std::nullopt;
        Declarations list = properties(e.attributes, rules);
        Style s = Style::with(parent, list, style_base(svg));
        if (!s.visible)
            return std::nullopt;
        auto shapes = outlines(e.name, list, svg.view_width, svg.view_height, s.font_size);
        if (!shapes) {
            for (const Node& c : e.children)
                if (auto found = shape(c, s, depth + 1))
                    return found;
            return std::nullopt;
        }
        const Rgba* fill = std::get_if<Rgba>(&s.fill);
        if (!fill || fill->a * s.opacity * s.fill_opacity < 0.5f)
            return std::nullopt;
        Box box;
        for (const Outline& o : *shapes)
            for (Point p : flattened(o, s.transform, 0.5f))
                box.add(p);
        box.x0 = std::max(box.x0, 0.0f);
        box.y0 = std::max(box.y0, 0.0f);
        box.x1 = std::min(box.x1, svg.width);
        box.y1 = std::min(box.y1, svg.height);
        if (box.counts() && (box.x1 - box.x0) * (box.y1 - box.y0) >= 0.8f * svg.width * svg.height)
            return *fill;
        return std::nullopt;
    }
};

// The words of a text element and everything inside it, without recursion.
std::string words(const Node& text) {
    std::string all;
    std::vector<const Node*> stack{&text};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n != &text)
            all += ' ';
        all += n->text;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    std::string out;
    for (auto w : words_of(all)) {
        if (!out.empty())
            out += ' ';
        out += w;
    }
    return out;
}

float position(const Declarations& list, std::string_view name, float base, float font) {
    const std::string* v = declared(list, name);
    if (!v)
        return 0;
    std::string_view t = *v;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t j = i;
        while (j < t.size() && t[j] != ',' && !white_at(t, j))
            ++j;
        if (j > i)
            return length(t.substr(i, j - i), base, font).value_or(0.0f);
        i = j + std::max<std::size_t>(white_at(t, j), 1);
    }
    return 0;
}

struct Lettering {
    const Svg& svg;
    const Rules& rules;
    const std::vector<Field>& fields;
    std::vector<Label>& out;

    void walk(const Node& e, const Style& parent, int depth) {
        if (depth > max_depth || (non_rendering(e.name) && e.name != "text"))
            return;
        Declarations list = properties(e.attributes, rules);
        Style s = Style::with(parent, list, style_base(svg));
        if (!s.visible)
            return;
        if (e.name != "text") {
            for (const Node& c : e.children)
                walk(c, s, depth + 1);
            return;
        }
        const Rgba* fill = std::get_if<Rgba>(&s.fill);
        if (!fill)
            return;
        std::string text = words(e);
        if (text.empty())
            return;
        Point at = s.transform.apply({position(list, "x", svg.view_width, s.font_size),
                                      position(list, "y", svg.view_height, s.font_size)});
        Label label;
        label.text = std::move(text);
        label.x = at.x;
        label.y = at.y;
        label.color = *fill;
        label.color.a = fill->a * s.fill_opacity * s.opacity;
        label.ground = ground_at(fields, at);
        label.size = s.font_size * std::sqrt(std::fabs(s.transform.det()));
        label.anchor = s.anchor;
        label.bold = s.bold;
        out.push_back(std::move(label));
    }
};

} // namespace

Result<Drawn> drawn(const Svg& svg, std::uint32_t width, std::uint32_t height, const ColorMap& map,
                    float scale_x, float scale_y) {
    if (width > max_side || height > max_side)
        return fail(size_error(width, height));
    // At the largest sizes this takes over a gigabyte; when the memory is not
    // there the caller hears of the size, and the host goes on.
    try {
        Onto onto{std::nullopt,
                  Canvas(width, height),
                  Cover(width, height),
                  {},
                  static_cast<float>(height)};
        onto = painted(std::move(onto), svg, Affine{scale_x, 0, 0, scale_y, 0, 0}, map);
        return Drawn{onto.canvas.picture(), std::move(onto.fields)};
    } catch (const std::bad_alloc&) {
        return fail(size_error(width, height));
    }
}

Result<Picture> render_sized(std::string_view text, std::uint32_t width, std::uint32_t height,
                             const ColorMap& map) {
    auto svg = document(text);
    if (!svg)
        return fail(svg.error());
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    auto d =
        drawn(*svg, width, height, map, float(width) / svg->width, float(height) / svg->height);
    if (!d)
        return fail(d.error());
    return std::move(d->picture);
}

Result<std::vector<Field>> fields(std::string_view text) {
    auto svg = document(text);
    if (!svg)
        return fail(svg.error());
    auto d = drawn(*svg, own_side(svg->width), own_side(svg->height), identity_color, 1, 1);
    if (!d)
        return fail(d.error());
    return std::move(d->fields);
}

Result<std::optional<Rgba>> background(std::string_view text) {
    auto svg = document(text);
    if (!svg)
        return fail(svg.error());
    Rules rules;
    std::vector<const Node*> gradients;
    collect(svg->root, rules, gradients);
    Style root = root_style(*svg, rules);
    Search search{*svg, rules};
    for (const Node& c : svg->root.children)
        if (auto found = search.shape(c, root, 0))
            return std::optional<Rgba>(*found);
    return std::optional<Rgba>();
}

Result<std::vector<Label>> labels(std::string_view text) {
    auto svg = document(text);
    if (!svg)
        return fail(svg.error());
    Rules rules;
    std::vector<const Node*> gradients;
    collect(svg->root, rules, gradients);
    auto found = fields(text);
    std::vector<Field> under = found ? std::move(*found) : std::vector<Field>{};
    std::vector<Label> out;
    Lettering lettering{*svg, rules, under, out};
    Style root = root_style(*svg, rules);
    for (const Node& c : svg->root.children)
        lettering.walk(c, root, 0);
    return out;
}

} // namespace veridu
