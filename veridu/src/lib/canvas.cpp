/*
 * Paints covered areas into a float canvas and turns the result into 8-bit pixels. Canvas::fill
 * sums the signed cells of a Cover along each row to get coverage, asks Shade for the ink's colour
 * at the pixel centre and blends it over what is there. Gradient inks go through stop_color, which
 * relies on stops sorted by offset. The canvas holds colour already multiplied by alpha, and
 * picture divides it out again at the end.
 */
#include "veridu/raster.hpp"

#include <algorithm>
#include <cmath>

namespace veridu {
namespace {

Rgba mix(Rgba a, Rgba b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
            a.a + (b.a - a.a) * f};
}

// The colour of an ink at one pixel centre.
struct Shade {
    Rgba operator()(const Solid& s, Point) const { return s.color; }
    Rgba operator()(const Linear& l, Point p) const {
        if (l.stops.empty())
            return {};
        Point g = l.matrix.apply(p);
        float dx = l.p2.x - l.p1.x, dy = l.p2.y - l.p1.y, len2 = dx * dx + dy * dy;
        // Projects the point on the line from p1 to p2, giving 0 at p1 and 1 at p2. When both ends
        // coincide there is no direction to project on, so t is taken as 1.
        float t = len2 > 0 ? ((g.x - l.p1.x) * dx + (g.y - l.p1.y) * dy) / len2 : 1;
        return stop_color(l.stops, std::clamp(t, 0.0f, 1.0f));
    }
    Rgba operator()(const Radial& r, Point p) const {
        if (r.stops.empty())
            return {};
        Point g = r.matrix.apply(p);
        float t = r.r > 0 ? std::hypot(g.x - r.c.x, g.y - r.c.y) / r.r : 1;
        // A distance is never negative, so the upper bound is enough here.
        return stop_color(r.stops, std::min(t, 1.0f));
    }
    Rgba operator()(const Ramp& m, Point p) const {
        Point g = m.matrix.apply(p);
        // Distance to the edge of a box with half sizes hx and hy and corner radius r, centred on
        // the origin: negative inside, positive outside. Taking the absolute value folds the four
        // quadrants into one.
        float qx = std::fabs(g.x) - (m.hx - m.r), qy = std::fabs(g.y) - (m.hy - m.r);
        float dist = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                     std::min(std::max(qx, qy), 0.0f) - m.r;
        // The blend runs over a band of width w centred on the edge. With w = 4, a distance of -2
        // gives m.a, 0 gives an even mix and 2 gives m.b.
        float u = std::clamp((dist + m.w / 2) / m.w, 0.0f, 1.0f);
        return mix(m.a, m.b, u);
    }
};

} // namespace

Rgba stop_color(const std::vector<Stop>& stops, float t) {
    if (stops.empty())
        return {};
    if (t <= stops.front().offset)
        return stops.front().color;
    // NaN fails the comparison above and would otherwise spread into the mixed colour.
    if (std::isnan(t))
        return stops.back().color;
    // Offsets never fall: the first stop at or past t is found by halving.
    auto at = std::lower_bound(stops.begin() + 1, stops.end(), t,
                               [](const Stop& s, float v) { return s.offset < v; });
    if (at == stops.end())
        return stops.back().color;
    // The search starts at the second stop, so there is a stop before the one found. Between
    // offsets 0.2 and 0.6, t = 0.3 gives f = 0.25.
    const Stop& before = *(at - 1);
    float span = at->offset - before.offset;
    float f = span > 0 ? (t - before.offset) / span : 1;
    return mix(before.color, at->color, f);
}

Canvas::Canvas(std::uint32_t w, std::uint32_t h)
    : pixels(std::size_t(w) * h * 4, 0.0f), width(w), height(h) {}

void Canvas::fill(const Cover& cover, const Ink& ink, bool even_odd, std::optional<Clip> clip,
                  float opacity, Budget* budget) {
    Clip c = clip.value_or(Clip{0, 0, width, height});
    std::uint32_t row_start = std::max(cover.first_row, c.y0);
    std::uint32_t row_end = std::min({height, cover.end_row, c.y1});
    // Left of the first cell the sum is nought, and from the end cell on it
    // stays nought: only the cells between are scanned.
    std::uint32_t col_start = cover.first_cell;
    std::uint32_t col_end = std::min({c.x1, width, cover.end_cell});
    if (row_start >= row_end || col_start >= col_end)
        return;
    // The whole rectangle is paid for before a pixel is touched, so a refused fill leaves the
    // canvas as it was.
    if (!take(budget, std::uint64_t(row_end - row_start) * (col_end - col_start)))
        return;
    const std::size_t stride = std::size_t(cover.width) + 1;
    for (std::uint32_t y = row_start; y < row_end; ++y) {
        const float* row = cover.cells.data() + std::size_t(y) * stride;
        float* out = pixels.data() + std::size_t(y) * width * 4;
        float s = 0;
        for (std::uint32_t x = col_start; x < col_end; ++x) {
            // Cells left of the clip still have to be summed, since the coverage inside it depends
            // on them.
            s += row[x];
            if (x < c.x0)
                continue;
            float coverage;
            if (even_odd) {
                // Folds the winding sum into a wave between 0 and 1: a sum of 1.5 gives 0.5, and 2
                // gives 0, a hole.
                float e = std::fmod(std::fabs(s), 2.0f);
                coverage = e > 1 ? 2 - e : e;
            } else {
                coverage = std::min(std::fabs(s), 1.0f);
            }
            // Skips the small remainders that float sums leave outside a shape, and NaN too, as
            // the test is negated.
            if (!(coverage > 0.001f))
                continue;
            Rgba col = std::visit(
                [&](const auto& i) {
                    return Shade{}(i, Point{x + 0.5f, y + 0.5f});
                },
                ink);
            float a = std::clamp(coverage * col.a * opacity, 0.0f, 1.0f);
            if (!(a > 0))
                continue;
            float* px = out + std::size_t(x) * 4;
            float keep = 1 - a;
            // Source-over blending on premultiplied values: the new colour is weighted by its
            // alpha here, the old one already carries its own.
            px[0] = px[0] * keep + col.r * a;
            px[1] = px[1] * keep + col.g * a;
            px[2] = px[2] * keep + col.b * a;
            px[3] = px[3] * keep + a;
        }
    }
}

Picture Canvas::picture() const {
    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.bytes.resize(std::size_t(width) * height * 4);
    // Written so that NaN, which wild drawing-list colours can produce, gives 0.
    auto byte = [](float v) -> std::uint8_t {
        v = std::round(v * 255.0f); // half away from zero
        return v > 0 ? (v < 255 ? static_cast<std::uint8_t>(v) : 255) : 0;
    };
    for (std::size_t i = 0; i < pic.bytes.size(); i += 4) {
        float a = pixels[i + 3] > 0 ? std::min(pixels[i + 3], 1.0f) : 0.0f;
        // Divides alpha back out: a stored red of 0.25 at alpha 0.5 becomes 0.5, then byte 128.
        // Pixels with no alpha keep the zeros from resize.
        if (a > 0)
            for (int k = 0; k < 3; ++k)
                pic.bytes[i + k] = byte(pixels[i + k] / a);
        pic.bytes[i + 3] = byte(a);
    }
    return pic;
}

} // namespace veridu
