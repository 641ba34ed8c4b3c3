/*
 * Turns a flat array of floats into drawing operations. The array is a run of records, each a
 * kind, a count and that many values; the reader steps from one to the next and hands the values
 * to the helpers for clip, paint and contours. A record with an unknown kind, too few values or
 * one that is not finite is skipped, while a count that does not fit ends the list and keeps what
 * was read before it.
 */
#include "veridu/drawing.hpp"

#include <kelvane_module/text.hpp>

#include <cmath>
#include <limits>

namespace veridu {
namespace {

using namespace drawing;

// Whole numbers from floats compare before converting, so that no count, code
// or index out of range is ever converted.
std::uint32_t to_u32(float v) {
    // Written as a negation so that NaN also ends here and gives 0.
    if (!(v > 0))
        return 0;
    if (v >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

std::uint8_t to_byte(float v) {
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

// A right edge left of the left one stands for no clip: x from 0 to -1 gives none, while 5 to 5
// stays a clip without width.
std::optional<ListClip> clip_of(const float* v) {
    if (v[2] >= v[0])
        return ListClip{v[0], v[1], v[2], v[3]};
    return std::nullopt;
}

ListPaint paint_of(const float* v) {
    ListPaint p;
    p.ramp = v[4] != 0;
    p.a = {v[5], v[6], v[7], v[8]};
    p.b = {v[9], v[10], v[11], v[12]};
    p.matrix = {v[13], v[14], v[15], v[16], v[17], v[18]};
    p.hx = v[19];
    p.hy = v[20];
    p.r = v[21];
    p.w = v[22];
    return p;
}

// Each contour is a point count, a flag and its x, y pairs. Contours read before a count that does
// not fit are kept.
std::vector<Contour> contours(const float* v, std::size_t n) {
    std::vector<Contour> out;
    std::size_t i = 0;
    while (n - i >= 2) {
        float count = v[i] > 0 ? std::trunc(v[i]) : 0.0f;
        bool flag = v[i + 1] != 0;
        i += 2;
        if (count > float(n - i) / 2)
            break;
        auto points = static_cast<std::size_t>(count);
        // The float comparison above can round for large remainders, so the count is checked again
        // in whole numbers. With 7 values left, 3 points pass and 4 were already refused as more
        // than 3.5.
        if (points * 2 > n - i)
            break;
        Contour c;
        c.flag = flag;
        c.points.reserve(points);
        for (std::size_t k = 0; k < points; ++k)
            c.points.push_back({v[i + 2 * k], v[i + 2 * k + 1]});
        i += points * 2;
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace

Drawing Drawing::read(std::span<const float> v) {
    Drawing d;
    std::size_t i = 0;
    while (v.size() - i >= 2) {
        float count = v[i + 1];
        if (count < 0)
            break;
        // NaN and counts past the end both end the list.
        if (!(count <= float(v.size() - i - 2)))
            break;
        auto n = static_cast<std::size_t>(count);
        if (n > v.size() - i - 2)
            break;
        const float* r = v.data() + i + 2;
        float kind_value = v[i];
        // Steps past the record before judging it, so that skipping it still reaches the next one.
        i += 2 + n;
        bool finite = true;
        for (std::size_t k = 0; k < n; ++k)
            finite = finite && std::isfinite(r[k]);
        if (!finite || !(kind_value >= 1 && kind_value < 5))
            continue;
        int kind = static_cast<int>(kind_value);
        if (kind == 1 && n >= 23) {
            d.ops.push_back(Fill{clip_of(r), paint_of(r), contours(r + 23, n - 23)});
        } else if (kind == 2 && n >= 27) {
            d.ops.push_back(Stroke{clip_of(r), paint_of(r), std::max(r[23], 0.0f), to_byte(r[24]),
                                   to_byte(r[25]), r[26], contours(r + 27, n - 27)});
        } else if (kind == 3 && n >= 14) {
            Text t;
            t.clip = clip_of(r);
            t.color = {r[4], r[5], r[6], r[7]};
            t.size = r[8];
            t.alignment = to_u32(r[9]);
            t.x = r[10];
            t.y = r[11];
            t.angle = r[12];
            std::uint32_t flags = to_u32(r[13]);
            t.flag0 = flags & 1;
            t.flag1 = flags & 2;
            std::string bytes;
            for (std::size_t k = 14; k < n; ++k)
                bytes += static_cast<char>(to_byte(r[k]));
            t.text = kelvane_module::lossy_utf8(bytes);
            d.ops.push_back(std::move(t));
        } else if (kind == 4 && n >= 13 && r[4] >= 0) {
            d.ops.push_back(Placed{
                clip_of(r), to_u32(r[4]), r[5], r[6], {r[7], r[8], r[9], r[10], r[11], r[12]}});
        }
    }
    return d;
}

} // namespace veridu
