/*
 * Turns polygons into signed coverage cells, one row of cells per pixel row. Each edge adds its
 * height within a row, split over the cells it crosses, so that a running sum from the left gives
 * the winding coverage. Several polygons can add into the same cells until clear is called. The
 * row and cell bounds track what was touched, so that clearing and scanning can skip the rest.
 */
#include "veridu/raster.hpp"

#include <algorithm>
#include <cmath>

namespace veridu {

// Each row has one cell more than the width, because an edge in the last pixel also writes to the
// cell after it. The bounds start inverted, so the first min and max set them.
Cover::Cover(std::uint32_t w, std::uint32_t h)
    : cells(std::size_t(h) * (std::size_t(w) + 1), 0.0f), width(w), height(h), first_row(h),
      end_row(0), first_cell(w + 1), end_cell(0) {}

void Cover::clear() {
    const std::size_t stride = std::size_t(width) + 1;
    if (first_row < end_row && first_cell < end_cell)
        for (std::size_t r = first_row; r < end_row; ++r)
            std::fill(cells.begin() + r * stride + first_cell,
                      cells.begin() + r * stride + end_cell, 0.0f);
    first_row = height;
    end_row = 0;
    first_cell = width + 1;
    end_cell = 0;
}

void Cover::polygon(std::span<const Point> pts, Budget* budget) {
    // One bad point drops the whole polygon before any cell changes; leaving out single edges
    // would break the balance of the sums.
    for (Point p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const std::size_t stride = std::size_t(width) + 1;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        Point p0 = pts[i], p1 = pts[(i + 1) % pts.size()];
        // A level edge has no height and so adds nothing to the sums.
        if (p0.y == p1.y)
            continue;
        bool down = p0.y < p1.y;
        float top = down ? p0.y : p1.y, bottom = down ? p1.y : p0.y;
        float x_top = down ? p0.x : p1.x, x_bottom = down ? p1.x : p0.x;
        // Downward edges add and upward ones subtract, so that the two sides of a shape cancel to
        // the right of it.
        float sign = down ? 1.0f : -1.0f;
        float top_c = std::max(top, 0.0f), bottom_c = std::min(bottom, fh);
        if (top_c >= bottom_c)
            continue;
        auto r0 = static_cast<std::uint32_t>(std::floor(top_c));
        auto r1 = std::min(static_cast<std::uint32_t>(std::ceil(bottom_c)), height);
        // The rows, and at most every cell of them once more.
        const float across = std::min(std::fabs(x_bottom - x_top), fw);
        if (!take(budget,
                  edge_steps * (std::uint64_t(r1 - r0) + static_cast<std::uint64_t>(across) + 1)))
            return;
        first_row = std::min(first_row, r0);
        end_row = std::max(end_row, r1);
        float slope = (x_bottom - x_top) / (bottom - top);
        for (std::uint32_t r = r0; r < r1; ++r) {
            float ya = std::max(top_c, float(r)), yb = std::min(bottom_c, float(r) + 1);
            if (ya >= yb)
                continue;
            // Measured from the unclipped top, so cutting the edge at the canvas border does not
            // shift it.
            float xa = x_top + (ya - top) * slope, xb = x_top + (yb - top) * slope;
            float xl = std::min(xa, xb), xr = std::max(xa, xb);
            float h = sign * (yb - ya);
            float* row = cells.data() + std::size_t(r) * stride;
            // Steep edges far outside can overflow; they cannot be placed.
            if (!std::isfinite(xl) || !std::isfinite(xr) || xl >= fw) {
                // Nothing is stored for this edge, so the sum may not return to nought in this row
                // and has to be carried to the right border.
                end_cell = width + 1;
                continue;
            }
            if (xr <= 0) {
                // An edge wholly to the left covers the full row from its first pixel on.
                row[0] += h;
                first_cell = 0;
                end_cell = std::max(end_cell, 1u);
                continue;
            }
            float dx = xr - xl;
            if (xl < 0) {
                // Puts the share left of the border in the first cell. For x from -1 to 3 that is
                // a quarter of h; the loop spreads the rest.
                row[0] += (-xl / dx) * h;
                xl = 0;
            }
            first_cell = std::min(first_cell, static_cast<std::uint32_t>(std::floor(xl)));
            float x = xl;
            for (;;) {
                float cf = std::floor(x);
                if (cf >= fw)
                    break;
                auto cx = static_cast<std::size_t>(cf);
                float xn = std::min(cf + 1, xr);
                float part = dx > 0 ? (xn - x) * h / dx : h;
                float mid = (x + xn) / 2 - cf;
                // Splits the part by its mean position in the cell. A full-height vertical edge at
                // x = 2.25 adds 0.75 to cell 2 and 0.25 to cell 3, so the sum is 0.75 there and 1
                // from then on.
                row[cx] += (1 - mid) * part;
                row[cx + 1] += mid * part;
                end_cell = std::max(end_cell, static_cast<std::uint32_t>(cx + 2));
                x = xn;
                if (!(xn < xr))
                    break;
            }
        }
    }
}

} // namespace veridu
