/*
 * Draws a list of operations in order onto one canvas, and works out the box they cover. Fills,
 * strokes and placed pictures share the canvas, the cover and the list of fields; texts are not
 * drawn but handed back with their mapped colours. Large solid fills are recorded as fields, and
 * later operations look up the ground beneath them there, so the order of the list affects colours
 * as well as overlap.
 */
#include "lib/box.hpp"
#include "veridu/drawing.hpp"
#include "veridu/limits.hpp"
#include "veridu/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace veridu {
namespace {

using namespace drawing;

Box points_box(const std::vector<Contour>& contours) {
    Box b;
    for (const Contour& c : contours)
        for (Point p : c.points)
            b.add(p);
    return b;
}

// The box of one operation in list units, cut to its clip; none for a text or when nothing
// remains. A stroke grows its box by the full width on each side: points from 10 to 20 at width 2
// give 8 to 22.
std::optional<Box> op_box(const Op& op) {
    Box b;
    const std::optional<ListClip>* clip = nullptr;
    if (const Fill* f = std::get_if<Fill>(&op)) {
        b = points_box(f->contours);
        clip = &f->clip;
    } else if (const Stroke* s = std::get_if<Stroke>(&op)) {
        b = points_box(s->contours);
        b.x0 -= s->width;
        b.y0 -= s->width;
        b.x1 += s->width;
        b.y1 += s->width;
        clip = &s->clip;
    } else if (const Placed* p = std::get_if<Placed>(&op)) {
        for (Point corner :
             {Point{0, 0}, Point{p->width, 0}, Point{0, p->height}, Point{p->width, p->height}})
            b.add(p->placement.apply(corner));
        clip = &p->clip;
    } else {
        return std::nullopt;
    }
    if (!b.counts())
        return std::nullopt;
    if (*clip) {
        b.x0 = std::max(b.x0, (*clip)->x0);
        b.y0 = std::max(b.y0, (*clip)->y0);
        b.x1 = std::min(b.x1, (*clip)->x1);
        b.y1 = std::min(b.y1, (*clip)->y1);
        // Cutting to a clip that lies elsewhere can turn the box inside out, hence the second
        // test.
        if (!b.counts())
            return std::nullopt;
    }
    return b;
}

// Rounds to a pixel edge within 0 to `limit`, with NaN giving 0. For a limit of 100, 2.5 becomes
// 3, -4 becomes 0 and 140 becomes 100.
std::uint32_t pixel(float v, std::uint32_t limit) {
    v = std::round(v);
    if (!(v > 0))
        return 0;
    return v >= float(limit) ? limit : static_cast<std::uint32_t>(v);
}

class ListRenderer {
public:
    // The given fields are copied and serve as ground from the first operation on. The pictures
    // and the colour map are only referred to, so they must outlive the renderer. The null budget
    // leaves the list's own fills and strokes unbounded; placed pictures are charged to
    // `picture_budget_`.
    ListRenderer(std::uint32_t w, std::uint32_t h, const std::vector<Field>& fields, float ref,
                 const Affine& v, const Affine& inverse, float scale, std::span<const Svg> pictures,
                 const ColorMap& map)
        : onto_{std::nullopt, Canvas(w, h), Cover(w, h), fields, ref, nullptr, std::nullopt}, v_(v),
          inverse_(inverse), scale_(scale), pictures_(pictures), map_(map),
          picture_budget_(limits, w, h) {}

    // Good for one call, since the texts are moved out at the end.
    Rendering run(const std::vector<Op>& ops) {
        for (const Op& op : ops)
            std::visit([&](const auto& o) { draw(o); }, op);
        return {onto_.canvas.picture(), std::move(texts_)};
    }

private:
    std::optional<Clip> pixels(const std::optional<ListClip>& c) const {
        if (!c)
            return std::nullopt;
        Point a = v_.apply({c->x0, c->y0}), b = v_.apply({c->x1, c->y1});
        auto w = onto_.canvas.width, h = onto_.canvas.height;
        return Clip{pixel(a.x, w), pixel(a.y, h), pixel(b.x, w), pixel(b.y, h)};
    }

    Ink ink(const ListPaint& p, const PaintContext& context) const {
        if (!p.ramp)
            return Solid{map_(p.a, context)};
        // The paint's matrix expects list coordinates, so device pixels go through the inverse
        // view first. The lower bound on `w` keeps the ramp from having no width.
        return Ramp{p.r,  std::max(p.w, 0.001f), p.matrix * inverse_, p.hx,
                    p.hy, map_(p.a, context),    map_(p.b, context)};
    }

    void draw(const Fill& f) {
        Box b = points_box(f.contours);
        if (!b.any)
            return;
        float h = onto_.reference_height, bw = b.x1 - b.x0, bh = b.y1 - b.y0;
        // Only a solid, at least half opaque fill that is large against the reference height
        // becomes a field. At a height of 100 its box needs sides of at least 5 and an area of at
        // least 49.
        bool candidate = !f.paint.ramp && f.paint.a.a >= 0.5f && std::min(bw, bh) >= 0.05f * h &&
                         bw * bh >= (0.07f * h) * (0.07f * h);
        // The ground is looked up before this fill is recorded, so that a fill is not taken for
        // its own ground.
        PaintContext context{ground(b), candidate};
        Ink paint = ink(f.paint, context);
        onto_.cover.clear();
        std::vector<Point> pts;
        for (const Contour& c : f.contours) {
            pts.clear();
            double area = 0;
            for (Point p : c.points)
                pts.push_back(v_.apply(p));
            for (std::size_t i = 0; i < pts.size(); ++i) {
                Point a = pts[i], n = pts[(i + 1) % pts.size()];
                // Sums twice the signed area. The square (0,0), (1,0), (1,1), (0,1) gives 2.
                area += double(a.x) * n.y - double(n.x) * a.y;
            }
            bool hole_order = area >= 0;
            // Afterwards a flagged contour has an area of zero or more and an unflagged one a
            // negative area, whatever order the points came in. Under the non-zero rule opposite
            // directions cancel where contours overlap, which is what cuts holes.
            if (pts.size() > 1 && hole_order != c.flag)
                std::reverse(pts.begin(), pts.end());
            onto_.cover.polygon(pts);
        }
        onto_.canvas.fill(onto_.cover, paint, false, pixels(f.clip), 1);
        // The field keeps the colour from the list, not the mapped one, and its box stays in list
        // units.
        if (candidate)
            onto_.fields.push_back({b.x0, b.y0, b.x1, b.y1, f.paint.a});
    }

    void draw(const Stroke& s) {
        Box b = points_box(s.contours);
        if (!b.any)
            return;
        Style style;
        style.stroke_width = s.width;
        style.miter_limit = s.miter_limit;
        style.line_cap = s.cap == 1 ? LineCap::Round : s.cap == 2 ? LineCap::Square : LineCap::Butt;
        style.line_join = s.join == 1   ? LineJoin::Round
                          : s.join == 3 ? LineJoin::Bevel
                                        : LineJoin::Miter;
        style.transform = v_;
        Ink paint = ink(s.paint, {ground(b), false});
        onto_.cover.clear();
        std::vector<Point> pts;
        for (const Contour& c : s.contours) {
            pts.clear();
            // `stroke` requires points without consecutive duplicates. Each point is compared with
            // the last one kept, so a run of tiny steps still yields a point once it has moved far
            // enough. The points stay in list units because `stroke` applies the view itself.
            for (Point p : c.points)
                if (pts.empty() || !(std::fabs(p.x - pts.back().x) < 1e-6f &&
                                     std::fabs(p.y - pts.back().y) < 1e-6f))
                    pts.push_back(p);
            stroke(onto_.cover, pts, c.flag, style, v_);
        }
        onto_.canvas.fill(onto_.cover, paint, false, pixels(s.clip), 1);
    }

    void draw(const Text& t) {
        Text out = t;
        // The ground is taken at the text's own position, from the fields recorded so far; the
        // position stays in list units.
        out.color = map_(t.color, {ground_at(onto_.fields, {t.x, t.y}), false});
        texts_.push_back(std::move(out));
    }

    void draw(const Placed& p) {
        if (p.picture >= pictures_.size())
            return;
        // Canvas and cover are lent to `painted` and taken back below. It works in pixels, so it
        // gets mapped copies of the fields and a scaled reference height, while the originals wait
        // in `own` and escape rounding by a trip there and back.
        std::size_t before = onto_.fields.size();
        std::vector<Field> own = std::move(onto_.fields);
        std::vector<Field> in_pixels;
        for (const Field& f : own)
            in_pixels.push_back(mapped(f, v_));
        Onto onto{pixels(p.clip),       std::move(onto_.canvas),         std::move(onto_.cover),
                  std::move(in_pixels), onto_.reference_height * scale_, &picture_budget_,
                  std::nullopt};
        onto = painted(std::move(onto), pictures_[p.picture], v_ * p.placement, map_);
        // Entries from `before` on were added by the picture; only these are mapped back to list
        // units. This relies on `painted` appending to the fields without reordering them.
        for (std::size_t i = before; i < onto.fields.size(); ++i)
            own.push_back(mapped(onto.fields[i], inverse_));
        onto_.canvas = std::move(onto.canvas);
        onto_.cover = std::move(onto.cover);
        onto_.cover.clear();
        onto_.fields = std::move(own);
    }

    // Maps two opposite corners and sorts them, so a mirroring view still gives x0 <= x1. Two
    // corners suffice because the view and its inverse only scale and shift.
    static Field mapped(const Field& f, const Affine& t) {
        Point a = t.apply({f.x0, f.y0}), b = t.apply({f.x1, f.y1});
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                f.color};
    }

    std::optional<Rgba> ground(const Box& b) const { return ground_at(onto_.fields, b.centre()); }

    Onto onto_;
    Affine v_, inverse_;
    float scale_;
    std::span<const Svg> pictures_;
    const ColorMap& map_;
    std::vector<Text> texts_;
    // What the pictures placed in the list may take together, as one picture
    // of the list's size: past it the rest of them isn't drawn.
    Budget picture_budget_;
};

} // namespace

// The union of the operations' boxes in list units, or none when no operation has one, as in a
// list of texts alone.
std::optional<ListClip> Drawing::bounds() const {
    std::optional<Box> all;
    for (const Op& op : ops) {
        auto b = op_box(op);
        if (!b)
            continue;
        if (!all) {
            all = *b;
            continue;
        }
        all->x0 = std::min(all->x0, b->x0);
        all->y0 = std::min(all->y0, b->y0);
        all->x1 = std::max(all->x1, b->x1);
        all->y1 = std::max(all->y1, b->y1);
    }
    if (!all)
        return std::nullopt;
    return ListClip{all->x0, all->y0, all->x1, all->y1};
}

Rendering Drawing::render(std::uint32_t width, std::uint32_t height,
                          const std::vector<Field>& fields, float reference_height, float origin_x,
                          float origin_y, float scale, std::span<const Svg> pictures,
                          const ColorMap& map) const {
    width = std::clamp(width, 1u, max_side);
    height = std::clamp(height, 1u, max_side);
    try {
        // Puts the origin at pixel 0: with an origin of 10 and a scale of 2, x = 30 lands at 60 -
        // 20 = 40.
        Affine v{scale, 0, 0, scale, -origin_x * scale, -origin_y * scale};
        auto inverse = v.inverse();
        // The square of the scale is the view's determinant. A scale below about a millionth, or
        // NaN, can't be inverted usefully and gives a fully transparent picture of the requested
        // size without texts.
        if (!(std::fabs(scale * scale) >= 1e-12f) || !inverse) {
            Picture empty;
            empty.width = width;
            empty.height = height;
            empty.bytes.assign(std::size_t(width) * height * 4, 0);
            return {std::move(empty), {}};
        }
        ListRenderer r(width, height, fields, reference_height, v, *inverse, scale, pictures, map);
        return r.run(ops);
    } catch (const std::bad_alloc&) {
        // Not enough memory for the picture: nothing is shown rather than the
        // host ending.
        return {};
    }
}

} // namespace veridu
