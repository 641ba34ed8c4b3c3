/*
 * Draws an SVG text as a picture and reads its fields, background colour and labels. The text
 * becomes an Svg through document; drawn then paints it and hands back both the picture and the
 * fields noted while painting. Background and labels come from walks over the element tree
 * instead, which work out styles from parent to child and paint nothing. Labels need the fields
 * first, to know the ground under each text. Drawing and walking are both paid for from a Budget,
 * and a spent one turns the result into an error instead of a partial answer.
 */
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

// Rounds a side up to whole pixels, at least 1: 100.2 gives 101. The negated comparison also sends
// NaN to 1. The upper bound is 2 to the 32nd because UINT32_MAX has no exact float, and casting a
// float beyond the range would be undefined.
std::uint32_t own_side(float v) {
    float up = std::ceil(v);
    if (!(up >= 1))
        return 1;
    return up < 4294967296.0f ? static_cast<std::uint32_t>(up) : UINT32_MAX;
}

// The transform is taken from svg.transform, so the root's own declarations go through
// without_transform before they are applied on top of it.
Style root_style(const Svg& svg, const Rules& rules) {
    Style root;
    root.transform = svg.transform;
    return Style::with(root, without_transform(properties(svg.root.attributes, rules)), 100);
}

// The root mean square of the view's sides, handed to Style::with as its base: a view of 300 by
// 400 gives about 353.6.
float style_base(const Svg& svg) {
    return std::sqrt((svg.view_width * svg.view_width + svg.view_height * svg.view_height) / 2);
}

struct Search {
    const Svg& svg;
    const Rules& rules;
    Budget& budget;

    // Searches depth first in document order, and the first shape that qualifies ends the search.
    // An empty result means either that nothing here qualified or that the budget ran out, so the
    // caller has to ask budget.spent() to tell the two apart.
    std::optional<Rgba> shape(const Node& e, const Style& parent, int depth) const {
        if (depth > max_depth || non_rendering(e.name) || budget.spent())
            return std::nullopt;
        Declarations list = properties(e.attributes, rules);
        if (!budget.take(declaration_steps * list.size()))
            return std::nullopt;
        Style s = Style::with(parent, list, style_base(svg));
        if (!s.visible)
            return std::nullopt;
        auto shapes = outlines(e.name, list, svg.view_width, svg.view_height, s.font_size);
        // No outlines at all marks an element that isn't a shape; its children are searched with
        // its style as their parent.
        if (!shapes) {
            for (const Node& c : e.children)
                if (auto found = shape(c, s, depth + 1))
                    return found;
            return std::nullopt;
        }
        const Rgba* fill = std::get_if<Rgba>(&s.fill);
        // A gradient or a missing fill doesn't qualify, nor does a colour less than half opaque
        // once both opacities are multiplied in: alpha 1 with opacity 0.8 and fill opacity 0.6
        // gives 0.48 and is passed over.
        if (!fill || fill->a * s.opacity * s.fill_opacity < 0.5f)
            return std::nullopt;
        Box box;
        for (const Outline& o : *shapes)
            for (Point p : flattened(o, s.transform, 0.5f, &budget))
                box.add(p);
        // Flattening draws on the same budget, so once it is spent the box may lack points and
        // can't be judged.
        if (budget.spent())
            return std::nullopt;
        // The box is cut to the art before it is measured, so parts hanging over the edge don't
        // count. For art of 100 by 50 the rest must cover at least 4000 of the 5000.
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
        // Children are pushed last to first so that they come off the stack in document order. A
        // node's own text is added whole, ahead of the text of its children.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    std::string out;
    // Splitting into words and joining them with single spaces drops line breaks and indentation
    // from the source.
    for (auto w : words_of(all)) {
        if (!out.empty())
            out += ' ';
        out += w;
    }
    return out;
}

// Reads the first entry of a coordinate list, so "10, 20" gives 10. A missing declaration, an
// empty list or an unreadable first entry gives 0.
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
        // white_at gives 0 on a comma; stepping by at least 1 keeps the loop from standing still
        // there.
        i = j + std::max<std::size_t>(white_at(t, j), 1);
    }
    return 0;
}

struct Lettering {
    const Svg& svg;
    const Rules& rules;
    const std::vector<Field>& fields;
    std::vector<Label>& out;
    Budget& budget;

    // Adds one label for a text element and doesn't descend into it, since words has already
    // gathered what is nested inside. Other elements just pass their style down to their children.
    void walk(const Node& e, const Style& parent, int depth) {
        if (depth > max_depth || (non_rendering(e.name) && e.name != "text") || budget.spent())
            return;
        Declarations list = properties(e.attributes, rules);
        if (!budget.take(declaration_steps * list.size()))
            return;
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
        // Looking up the ground is charged one step per field, before ground_at is called.
        if (!budget.take(fields.size()))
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
        // The square root of the determinant is the mean scale of the transform: scaling by 2 and
        // 8 gives a determinant of 16, so a font size of 10 becomes 40.
        label.size = s.font_size * std::sqrt(std::fabs(s.transform.det()));
        label.anchor = s.anchor;
        label.bold = s.bold;
        out.push_back(std::move(label));
    }
};

} // namespace

bool drawable(std::uint32_t width, std::uint32_t height, const Limits& bounds) {
    // The product is taken in 64 bits; in 32 bits 65536 by 65536 would wrap to 0 and pass.
    return width <= max_side && height <= max_side &&
           std::uint64_t{width} * height <= bounds.pixels;
}

Result<Drawn> drawn(const Svg& svg, std::uint32_t width, std::uint32_t height, const ColorMap& map,
                    float scale_x, float scale_y, const Limits& bounds) {
    if (!drawable(width, height, bounds))
        return fail(size_error(width, height));
    // At the largest sizes this takes hundreds of megabytes; when the memory
    // is not there the caller hears of the size, and the host goes on.
    try {
        // Onto keeps a pointer to this budget, so the budget must outlive the painting.
        Budget budget(bounds, width, height);
        Onto onto{std::nullopt, Canvas(width, height),      Cover(width, height),
                  {},           static_cast<float>(height), &budget,
                  std::nullopt};
        onto =
            painted(std::move(onto), svg, Affine{scale_x, 0, 0, scale_y, 0, 0}, map, bounds.rules);
        if (onto.stopped)
            return fail(std::move(*onto.stopped));
        return Drawn{onto.canvas.picture(), std::move(onto.fields)};
    } catch (const std::bad_alloc&) {
        return fail(size_error(width, height));
    }
}

Result<Picture> render_sized(std::string_view text, std::uint32_t width, std::uint32_t height,
                             const ColorMap& map, const Limits& bounds) {
    auto svg = document(text, bounds);
    if (!svg)
        return fail(svg.error());
    // A requested side of 0 is drawn as 1. The two axes are scaled on their own, so art of 200 by
    // 100 asked for at 400 by 100 is stretched to twice its width.
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    auto d = drawn(*svg, width, height, map, float(width) / svg->width, float(height) / svg->height,
                   bounds);
    if (!d)
        return fail(d.error());
    return std::move(d->picture);
}

namespace {

// The fields of the art drawn at its own size.
Result<std::vector<Field>> own_fields(const Svg& svg, const Limits& bounds) {
    // With both scales at 1 the fields come out in the art's own coordinates, the ones the label
    // positions use too.
    auto d = drawn(svg, own_side(svg.width), own_side(svg.height), identity_color, 1, 1, bounds);
    if (!d)
        return fail(d.error());
    return std::move(d->fields);
}

// The steps of the searches at the art's own size.
Budget own_budget(const Svg& svg, const Limits& bounds) {
    return Budget(bounds, own_side(svg.width), own_side(svg.height));
}

// An error means the budget ran out; a result holding an empty optional means the search finished
// and no shape qualified.
Result<std::optional<Rgba>> background_of(const Svg& svg, const Rules& rules, Budget& budget) {
    Style root = root_style(svg, rules);
    Search search{svg, rules, budget};
    for (const Node& c : svg.root.children) {
        auto found = search.shape(c, root, 0);
        if (budget.spent())
            break;
        if (found)
            return std::optional<Rgba>(*found);
    }
    if (budget.spent())
        return fail(too_much_drawing(own_side(svg.width), own_side(svg.height), budget));
    return std::optional<Rgba>();
}

Result<std::vector<Label>> labels_of(const Svg& svg, const Rules& rules,
                                     const std::vector<Field>& under, Budget& budget) {
    std::vector<Label> out;
    Lettering lettering{svg, rules, under, out, budget};
    Style root = root_style(svg, rules);
    for (const Node& c : svg.root.children)
        lettering.walk(c, root, 0);
    // Labels gathered before the budget ran out are dropped, so a caller doesn't take a partial
    // list for the whole.
    if (budget.spent())
        return fail(too_much_drawing(own_side(svg.width), own_side(svg.height), budget));
    return out;
}

// The document and its rules, or why they are not had.
struct Read {
    Svg svg;
    Rules rules;
};
Result<Read> read(std::string_view text, const Limits& bounds) {
    auto svg = document(text, bounds);
    if (!svg)
        return fail(svg.error());
    // The tree is moved into r before collect runs on it. The gradients that collect also lists
    // aren't needed by the searches and are dropped here.
    Read r{std::move(*svg), {}};
    std::vector<const Node*> gradients;
    if (!collect(r.svg.root, r.rules, gradients, bounds.rules))
        return fail(too_many_rules(bounds.rules));
    return r;
}

// The art is drawn at its own size unless that is too large, which leaves
// its fields out without refusing it.
bool own_size_drawable(const Svg& svg, const Limits& bounds) {
    return drawable(own_side(svg.width), own_side(svg.height), bounds);
}

} // namespace

Result<std::vector<Field>> fields(std::string_view text, const Limits& bounds) {
    auto svg = document(text, bounds);
    if (!svg)
        return fail(svg.error());
    return own_fields(*svg, bounds);
}

Result<std::optional<Rgba>> background(std::string_view text, const Limits& bounds) {
    auto r = read(text, bounds);
    if (!r)
        return fail(r.error());
    Budget budget = own_budget(r->svg, bounds);
    return background_of(r->svg, r->rules, budget);
}

Result<std::vector<Label>> labels(std::string_view text, const Limits& bounds) {
    auto r = read(text, bounds);
    if (!r)
        return fail(r.error());
    std::vector<Field> under;
    if (own_size_drawable(r->svg, bounds)) {
        auto found = own_fields(r->svg, bounds);
        if (!found)
            return fail(found.error());
        under = std::move(*found);
    }
    Budget budget = own_budget(r->svg, bounds);
    return labels_of(r->svg, r->rules, under, budget);
}

// Parses once and answers three questions in order: background, fields, then labels, which look up
// their ground in those fields. The first failure refuses the whole reading.
Result<Reading> reading(std::string_view text, const Limits& bounds) {
    auto r = read(text, bounds);
    if (!r)
        return fail(r.error());
    Reading out;
    // The background search and the labels share this budget, so steps spent on the first are
    // missing for the second. The drawing in own_fields runs on a budget of its own.
    Budget budget = own_budget(r->svg, bounds);
    auto ground = background_of(r->svg, r->rules, budget);
    if (!ground)
        return fail(ground.error());
    out.background = *ground;
    if (own_size_drawable(r->svg, bounds)) {
        auto found = own_fields(r->svg, bounds);
        if (!found)
            return fail(found.error());
        out.fields = std::move(*found);
    }
    auto texts = labels_of(r->svg, r->rules, out.fields, budget);
    if (!texts)
        return fail(texts.error());
    out.labels = std::move(*texts);
    return out;
}

} // namespace veridu
