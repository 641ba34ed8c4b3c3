/*
 * Paints an SVG tree onto a canvas and notes the large shapes it meets as fields. Renderer::run
 * collects the rules and gradients, then draw goes down the tree in document order with the style
 * inherited from above. For a shape, ink_of turns its paint into an ink, with colours passed
 * through the caller's color map, and the canvas is filled through a cover. The map is told the
 * ground under a shape, which comes from fields recorded earlier, so the drawing order shapes the
 * colours as well as the overlaps.
 */
#include "lib/box.hpp"
#include "veridu/outline.hpp"
#include "veridu/render.hpp"
#include "veridu/stroke.hpp"
#include "veridu/text.hpp"

#include <cmath>

namespace veridu {
namespace {

// A gradient with its references followed, and the mean of its stops, found
// once per drawing however many shapes use it.
struct Resolved {
    std::optional<Gradient> gradient;
    Rgba mean;
};

class Renderer {
public:
    // svg and map are held by reference and must outlive the renderer.
    Renderer(Onto onto, const Svg& svg, const ColorMap& map)
        : onto_(std::move(onto)), svg_(svg), map_(map) {}

    Onto run(const Affine& t, std::size_t most_rules) {
        std::vector<const Node*> gradients;
        // The rules have to be complete before gradient_of and properties read them below.
        if (!collect(svg_.root, rules_, gradients, most_rules)) {
            onto_.stopped = too_many_rules(most_rules);
            return std::move(onto_);
        }
        for (const Node* g : gradients)
            if (const std::string* id = g->attribute("id"))
                table_[*id] = gradient_of(*g, rules_);
        Style root;
        root.transform = t * svg_.transform;
        root = Style::with(root, without_transform(properties(svg_.root.attributes, rules_)), 100);
        for (const Node& child : svg_.root.children) {
            if (spent())
                break;
            draw(child, root, 0);
        }
        // The canvas may be half painted at this point, so the caller must check stopped before
        // using it.
        if (spent())
            onto_.stopped =
                too_much_drawing(onto_.canvas.width, onto_.canvas.height, *onto_.budget);
        return std::move(onto_);
    }

private:
    // Without a budget the drawing counts as unlimited here.
    bool spent() const { return onto_.budget != nullptr && onto_.budget->spent(); }

    const Resolved& gradient(const std::string& id) {
        // An id that leads nowhere is stored too, with an empty gradient, so it isn't followed
        // again. References into an unordered_map survive later insertions, so the one returned
        // stays valid.
        auto [at, fresh] = resolved_.try_emplace(id);
        if (fresh) {
            at->second.gradient = resolved(id, table_);
            if (at->second.gradient)
                at->second.mean = mean_color(*at->second.gradient);
        }
        return at->second;
    }

    void draw(const Node& element, const Style& parent, int depth) {
        if (depth > 64 || non_rendering(element.name) || spent())
            return;
        Declarations list = properties(element.attributes, rules_);
        // Charged before the style is worked out, so elements with many declarations use up the
        // budget even if they draw nothing.
        if (!take(onto_.budget, declaration_steps * list.size()))
            return;
        float vw = svg_.view_width, vh = svg_.view_height;
        Style style = Style::with(parent, list, std::sqrt((vw * vw + vh * vh) / 2));
        if (!style.visible)
            return;
        auto shapes = outlines(element.name, list, vw, vh, style.font_size);
        if (!shapes) {
            for (const Node& child : element.children)
                draw(child, style, depth + 1);
            return;
        }
        const Affine& t = style.transform;
        Budget* budget = onto_.budget;
        // The points are kept because the ink depends on the ground at the centre of the box,
        // which is known only once the whole shape is flattened. The fill then uses the same
        // points.
        std::vector<std::vector<Point>> flat;
        Box box;
        for (const Outline& o : *shapes) {
            flat.push_back(flattened(o, t, fill_tolerance, budget));
            for (Point p : flat.back())
                box.add(p);
        }
        if (!take(budget, onto_.fields.size()))
            return;
        // Looked up before this shape is recorded, so it is judged against what lies beneath it.
        // The stroke reuses this ground and doesn't see the shape's own fill.
        PaintContext context{ground_at(onto_.fields, box.centre()), false};

        std::optional<Rgba> field_color;
        if (const Rgba* c = std::get_if<Rgba>(&style.fill)) {
            field_color = *c;
        } else if (const Reference* r = std::get_if<Reference>(&style.fill)) {
            if (const Resolved& g = gradient(r->id); g.gradient && !g.gradient->stops.empty())
                field_color = g.mean;
        }
        // Sizes are measured against the reference height. At 400 the shorter side needs 20 and
        // the area 784, so a box of 20 by 40 counts as a field and one of 20 by 30 doesn't.
        float h = onto_.reference_height;
        bool candidate =
            field_color && field_color->a * style.opacity * style.fill_opacity >= 0.5f &&
            box.x1 > box.x0 && std::min(box.x1 - box.x0, box.y1 - box.y0) >= 0.05f * h &&
            (box.x1 - box.x0) * (box.y1 - box.y0) >= (0.07f * h) * (0.07f * h);

        context.recorded = candidate;
        if (auto ink = ink_of(style.fill, *shapes, t, context)) {
            onto_.cover.clear();
            for (const auto& points : flat)
                if (points.size() > 2)
                    onto_.cover.polygon(points, budget);
            onto_.canvas.fill(onto_.cover, *ink, style.even_odd, onto_.clip,
                              style.opacity * style.fill_opacity, budget);
        }
        // Recorded after the fill, so shapes drawn later find this one as their ground.
        if (candidate)
            onto_.fields.push_back({box.x0, box.y0, box.x1, box.y1, *field_color});

        if (style.stroke_width > 0 && !spent()) {
            context.recorded = false;
            if (auto ink = ink_of(style.stroke, *shapes, t, context)) {
                onto_.cover.clear();
                // The stroke is flattened before the transform, so the tolerance is divided by the
                // scale: at scale 2 it is halved, and comes out as intended on the canvas. The
                // floor avoids dividing by zero when the transform flattens the shape.
                float tolerance = fill_tolerance / std::max(std::sqrt(std::fabs(t.det())), 1e-6f);
                for (const Outline& o : *shapes) {
                    auto points = flattened(o, Affine{}, tolerance, budget);
                    stroke(onto_.cover, points, o.closed, style, t, budget);
                }
                // The even-odd rule stays off whatever the style says about the fill, so places
                // where the stroke overlaps itself aren't cut out.
                onto_.canvas.fill(onto_.cover, *ink, false, onto_.clip,
                                  style.opacity * style.stroke_opacity, budget);
            }
        }
    }

    // An empty result means there is nothing to paint with: no paint, a reference that leads to no
    // usable gradient, a spent budget, or a transform that can't be inverted.
    std::optional<Ink> ink_of(const Paint& paint, const std::vector<Outline>& shapes,
                              const Affine& t, const PaintContext& context) {
        if (const Rgba* c = std::get_if<Rgba>(&paint))
            return Solid{map_(*c, context)};
        const Reference* ref = std::get_if<Reference>(&paint);
        if (!ref)
            return std::nullopt;
        const std::optional<Gradient>& found = gradient(ref->id).gradient;
        if (!found || found->stops.empty() ||
            !take(onto_.budget, color_steps * found->stops.size()))
            return std::nullopt;
        // Each shape maps the stops in its own context.
        std::optional<Gradient> g = found;
        for (Stop& s : g->stops)
            s.color = map_(s.color, context);
        if (g->stops.size() == 1)
            return Solid{g->stops[0].color};
        Affine box{};
        bool user = g->units == Units::UserSpaceOnUse;
        if (!user) {
            Box b;
            // The box is measured without the transform, because m applies the transform
            // afterwards.
            for (const Outline& o : shapes)
                for (Point p : flattened(o, Affine{}, 0.5f, onto_.budget))
                    b.add(p);
            if (!b.counts())
                return Solid{g->stops.back().color};
            // Maps the unit square onto the shape's box: for a box at 10,20 that is 30 wide and 40
            // high, 0,0 goes to 10,20 and 1,1 goes to 40,60.
            box = {b.x1 - b.x0, 0, 0, b.y1 - b.y0, b.x0, b.y0};
        }
        // Applied right to left: the gradient's own transform, then the box, then the shape's
        // transform. The inks receive the inverse, which leads from the canvas back to gradient
        // space.
        Affine m = t * box * g->gradient_transform.value_or(Affine{});
        auto inverse = m.inverse(1e-12f);
        if (!inverse)
            return std::nullopt;
        // In box units the base is 1, so "50%" reads as 0.5; in user space it is taken of the
        // view.
        float w = user ? svg_.view_width : 1, h = user ? svg_.view_height : 1;
        auto coordinate = [&](int i, float base, float fallback) {
            if (!g->coordinates[i])
                return fallback;
            return length(*g->coordinates[i], base, 16).value_or(fallback);
        };
        if (g->radial) {
            // The radius is based on the root mean square of the sides, which is 1 in box units
            // and gives a default radius of 0.5.
            float diagonal = std::sqrt((w * w + h * h) / 2);
            return Radial{coordinate(2, diagonal, diagonal / 2),
                          *inverse,
                          {coordinate(0, w, w / 2), coordinate(1, h, h / 2)},
                          std::move(g->stops)};
        }
        // Without coordinates the gradient runs from the left edge to the right along the top.
        return Linear{*inverse,
                      {coordinate(0, w, 0), coordinate(1, h, 0)},
                      {coordinate(2, w, w), coordinate(3, h, 0)},
                      std::move(g->stops)};
    }

    Onto onto_;
    const Svg& svg_;
    const ColorMap& map_;
    Rules rules_;
    Gradients table_;
    // Filled by gradient on first use; it holds the colours before mapping, so shapes with
    // different grounds can share an entry.
    std::unordered_map<std::string, Resolved> resolved_;
};

} // namespace

Onto painted(Onto onto, const Svg& svg, const Affine& t, const ColorMap& map,
             std::size_t most_rules) {
    return Renderer(std::move(onto), svg, map).run(t, most_rules);
}

} // namespace veridu
