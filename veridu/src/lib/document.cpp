/*
 * Turns SVG text into a node tree with an output size and the matrix from view box to output.
 * document checks the text's length, has read_markup build the tree within the element limit, then
 * takes the first top-level svg element as the root. The size comes from width and height, with
 * the view box filling in what is missing; the matrix then follows from both.
 */
#include "veridu/limits.hpp"
#include "veridu/svg.hpp"
#include "veridu/text.hpp"

#include <algorithm>

namespace veridu {

Result<Node> read_markup(std::string_view text, std::size_t most_elements);

namespace {

struct ViewBox {
    float x, y, w, h;
};

std::optional<ViewBox> view_box(const Node& root) {
    const std::string* v = root.attribute("viewBox");
    if (!v)
        return std::nullopt;
    auto n = numbers(*v);
    // The negated tests also turn away NaN. Positive sides matter because the scales below divide
    // by them.
    if (n.size() != 4 || !(n[2] > 0) || !(n[3] > 0))
        return std::nullopt;
    return ViewBox{n[0], n[1], n[2], n[3]};
}

std::optional<float> side(const Node& root, std::string_view key, float base) {
    const std::string* v = root.attribute(key);
    if (!v)
        return std::nullopt;
    auto l = length(*v, base, 16);
    // A zero, negative or unreadable length is treated like an absent attribute.
    if (!l || !(*l > 0))
        return std::nullopt;
    return l;
}

bool has(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

} // namespace

Result<Svg> document(std::string_view text, const Limits& bounds) {
    if (text.size() > bounds.text)
        return fail(too_long(text.size(), bounds.text));
    auto top = read_markup(text, bounds.elements);
    if (!top)
        return fail(top.error());
    Svg svg;
    auto found = std::find_if(top->children.begin(), top->children.end(),
                              [](const Node& n) { return n.name == "svg"; });
    if (found == top->children.end())
        return fail(std::string("it has no <svg> element"));
    // Moves the subtree out, so the rest of the parsed tree can go without a copy.
    svg.root = std::move(*found);

    auto box = view_box(svg.root);
    auto width = side(svg.root, "width", box ? box->w : 100);
    auto height = side(svg.root, "height", box ? box->h : 100);
    if (width && height) {
        svg.width = *width;
        svg.height = *height;
    } else if (width) {
        svg.width = *width;
        // Keeps the view box's proportions: a width of 200 with a 100 by 50 box gives 200 * 50 /
        // 100 = 100.
        svg.height = box ? *width * box->h / box->w : 100;
    } else if (height) {
        svg.width = box ? *height * box->w / box->h : 100;
        svg.height = *height;
    } else {
        svg.width = box ? box->w : 100;
        svg.height = box ? box->h : 100;
    }

    if (!box) {
        // Without a view box, user units are output pixels and the matrix keeps its default.
        svg.view_width = svg.width;
        svg.view_height = svg.height;
        return svg;
    }
    svg.view_width = box->w;
    svg.view_height = box->h;
    const std::string* attr = svg.root.attribute("preserveAspectRatio");
    std::string_view aspect = attr ? trimmed(*attr) : std::string_view("xMidYMid meet");
    float sx = svg.width / box->w, sy = svg.height / box->h;
    if (aspect.starts_with("none")) {
        svg.transform = {sx, 0, 0, sy, -box->x * sx, -box->y * sy};
        return svg;
    }
    // The smaller scale fits the whole box inside; slice takes the larger one, so the box covers
    // the output and may overhang.
    float s = has(aspect, "slice") ? std::max(sx, sy) : std::min(sx, sy);
    // Output 200 by 100 with a 100 by 100 box gives s = 1 and 100 spare across, so centring shifts
    // by 50. With slice the spare is negative and the overhang is shared in the same way.
    float spare_x = svg.width - box->w * s, spare_y = svg.height - box->h * s;
    float ox = has(aspect, "xMin") ? 0 : has(aspect, "xMax") ? spare_x : spare_x / 2;
    float oy = has(aspect, "YMin") ? 0 : has(aspect, "YMax") ? spare_y : spare_y / 2;
    svg.transform = {s, 0, 0, s, ox - box->x * s, oy - box->y * s};
    return svg;
}

Result<Svg> Svg::parse(std::string_view text, const Limits& bounds) {
    return document(text, bounds);
}

} // namespace veridu
