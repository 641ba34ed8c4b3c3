/*
 * Rasterises textured, coloured triangles on the CPU. Each triangle is turned to one winding,
 * limited to its clip and the target, and tested at pixel centres; covered pixels are blended over
 * what is there, so the order of calls matters. Pixels stay premultiplied floats until to_image
 * rounds them to bytes.
 */
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::snapshot {

namespace {

struct Point {
    double x;
    double y;
};

// Positive strictly inside (the triangle walked clockwise on screen).
double edge(Point p, Point q, double cx, double cy) {
    return (cy - p.y) * (q.x - p.x) - (cx - p.x) * (q.y - p.y);
}

// An edge running down, or horizontally to the right, keeps the pixel centres
// on its line: the top and right edges.
bool owns_line(Point p, Point q) {
    return q.y > p.y || (q.y == p.y && q.x > p.x);
}

bool covers(double e, bool own) {
    return e > 0 || (e == 0 && own);
}

} // namespace

void Target::triangle(const std::array<gui::Vertex, 3>& vertices, const ClipRect& clip,
                      const Texture& texture, float scale) {
    if (texture.width == 0 || texture.height == 0)
        return;
    std::array<const gui::Vertex*, 3> v{&vertices[0], &vertices[1], &vertices[2]};
    std::array<Point, 3> p;
    for (int k = 0; k < 3; ++k)
        p[k] = {static_cast<double>(v[k]->pos.x) * scale, static_cast<double>(v[k]->pos.y) * scale};
    double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    // A triangle without area covers nothing, and the weights below divide by it.
    if (area == 0 || !std::isfinite(area))
        return;
    // Points and vertices are swapped together, so that each corner keeps its own colour and
    // texture place.
    if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }

    // The lower bounds are included and the upper ones are not. They are never negative, which the
    // casts to size_t in the loops need.
    const double lo_x = std::max(
        {std::floor(std::min({p[0].x, p[1].x, p[2].x})), 0.0, static_cast<double>(clip.x0)});
    const double hi_x = std::min({std::ceil(std::max({p[0].x, p[1].x, p[2].x})),
                                  static_cast<double>(clip.x1), static_cast<double>(width)});
    const double lo_y = std::max(
        {std::floor(std::min({p[0].y, p[1].y, p[2].y})), 0.0, static_cast<double>(clip.y0)});
    const double hi_y = std::min({std::ceil(std::max({p[0].y, p[1].y, p[2].y})),
                                  static_cast<double>(clip.y1), static_cast<double>(height)});
    if (!(lo_x < hi_x) || !(lo_y < hi_y))
        return;

    const bool own12 = owns_line(p[1], p[2]);
    const bool own20 = owns_line(p[2], p[0]);
    const bool own01 = owns_line(p[0], p[1]);
    std::array<Rgba, 3> colour;
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 4; ++c)
            colour[k][c] = v[k]->color[c] / 255.0f;
    }
    const double tw = static_cast<double>(texture.width);
    const double th = static_cast<double>(texture.height);
    // How many texels one pixel spans, constant over the triangle: the level
    // of detail of a mipmapped texture drawn smaller than it is.
    double level = 0;
    if (!texture.mipmaps.empty()) {
        const double s1 = (v[1]->uv.x - v[0]->uv.x) * tw, s2 = (v[2]->uv.x - v[0]->uv.x) * tw;
        const double t1 = (v[1]->uv.y - v[0]->uv.y) * th, t2 = (v[2]->uv.y - v[0]->uv.y) * th;
        const double x1 = p[1].x - p[0].x, x2 = p[2].x - p[0].x;
        const double y1 = p[1].y - p[0].y, y2 = p[2].y - p[0].y;
        const double det = x1 * y2 - x2 * y1;
        const double ds_dx = (s1 * y2 - s2 * y1) / det, ds_dy = (s2 * x1 - s1 * x2) / det;
        const double dt_dx = (t1 * y2 - t2 * y1) / det, dt_dy = (t2 * x1 - t1 * x2) / det;
        // The larger stretch of the two screen directions decides. A texture 64 texels wide drawn
        // over 16 pixels spans 4 texels per pixel, so the level is 2; at 1 or less it stays 0.
        const double span = std::max(std::hypot(ds_dx, dt_dx), std::hypot(ds_dy, dt_dy));
        if (span > 1 && std::isfinite(span))
            level = std::log2(span);
    }

    for (auto row = static_cast<std::size_t>(lo_y); row < static_cast<std::size_t>(hi_y); ++row) {
        const double cy = static_cast<double>(row) + 0.5;
        for (auto col = static_cast<std::size_t>(lo_x); col < static_cast<std::size_t>(hi_x);
             ++col) {
            const double cx = static_cast<double>(col) + 0.5;
            const double e12 = edge(p[1], p[2], cx, cy);
            const double e20 = edge(p[2], p[0], cx, cy);
            const double e01 = edge(p[0], p[1], cx, cy);
            if (!covers(e12, own12) || !covers(e20, own20) || !covers(e01, own01))
                continue;
            // The three edge values add up to the area, so the weights add up to 1. For (0,0),
            // (4,0), (0,4) and the centre (0.5,0.5) they are 12, 2 and 2 of 16.
            const double w0 = e12 / area;
            const double w1 = e20 / area;
            const double w2 = e01 / area;
            const double u = w0 * v[0]->uv.x + w1 * v[1]->uv.x + w2 * v[2]->uv.x;
            const double t = w0 * v[0]->uv.y + w1 * v[1]->uv.y + w2 * v[2]->uv.y;
            // Half a texel is taken off so that the centre of the first texel becomes 0.
            const Rgba texel = texture.sample(u * tw - 0.5, t * th - 0.5, level);
            Rgba src;
            for (int c = 0; c < 4; ++c) {
                src[c] = texel[c] * static_cast<float>(w0 * colour[0][c] + w1 * colour[1][c] +
                                                       w2 * colour[2][c]);
            }
            // Straight to premultiplied, then source-over.
            for (int c = 0; c < 3; ++c)
                src[c] *= src[3];
            Rgba& dst = pixels[row * width + col];
            // The share of the old pixel that shows through: half-transparent red over opaque
            // black gives red 0.5 and alpha 1.
            const float keep = 1 - src[3];
            for (int c = 0; c < 4; ++c)
                dst[c] = src[c] + dst[c] * keep;
        }
    }
}

gui::ColorImage Target::to_image() const {
    gui::ColorImage image(width, height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            // Clamped first, as blending doesn't limit its sums and the cast to a byte would wrap.
            // A value of 0.5 becomes 128; colours are not divided by alpha.
            const float v = std::clamp(pixels[i][c], 0.0f, 1.0f);
            image.pixels[i][c] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
    }
    return image;
}

} // namespace kelvane_ui::snapshot
