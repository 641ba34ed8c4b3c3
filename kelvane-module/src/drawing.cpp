/*
 * Encodes fills, strokes and texts as float words appended to one growing list. Polygons and lines
 * build their payload in the shared payload_ buffer, paint first and outline last, and entry
 * copies it behind the kind, the length and the clip in force at that moment. The next call
 * overwrites that buffer, so one Drawing must not be written from two threads at once.
 */
#include "kelvane_module/drawing.hpp"

#include <cmath>

namespace kelvane_module::panel {

namespace {

constexpr float fill_kind = 1;
constexpr float stroke_kind = 2;
constexpr float text_kind = 3;

float alignment_code(Align a) {
    // 16: y is the middle of the text; then 1 left, 2 centre, 4 right.
    switch (a) {
    case Align::centre:
        return 18;
    case Align::right:
        return 20;
    default:
        return 17;
    }
}

} // namespace

Paint solid(Color c) {
    return {0, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
}

Paint ramp_down(Color first, Color second, float y1, float y2) {
    // A box so large that only its edge at y1 matters, with the colour turning
    // over the distance to y2.
    const float s = y2 >= y1 ? 1.0f : -1.0f;
    // For y1 10 and y2 30, s is 1, d is 20 and the offset word is 99990: y 10 lands on 100000 and
    // y 30 on 100020, with 100010 halfway. Equal y1 and y2 take s as 1 and still end with 1, not
    // 0.
    const float d = std::fabs(y2 - y1);
    return {1,
            first.r,
            first.g,
            first.b,
            first.a,
            second.r,
            second.g,
            second.b,
            second.a,
            1,
            0,
            0,
            s,
            0,
            (100000.0f - y1 * s) * s,
            100000.0f,
            100000.0f + std::fmax(d, 0.001f) * 0.5f,
            0,
            std::fmax(d, 1.0f)};
}

// The length word leaves out itself and the kind, so an entry takes 6 words plus its payload: a
// triangle fill has 19 + 2 + 6 = 27 payload words, length 31 and 33 words in all. The payload must
// not point into words_, which may move while growing.
void Drawing::entry(float kind, std::span<const float> payload) {
    words_.push_back(kind);
    words_.push_back(4.0f + static_cast<float>(payload.size()));
    if (clip)
        words_.insert(words_.end(), clip->begin(), clip->end());
    else
        words_.insert(words_.end(), {1.0f, 0.0f, 0.0f, 0.0f});
    words_.insert(words_.end(), payload.begin(), payload.end());
}

void Drawing::outline(std::span<const Point> points, std::vector<float>& payload) {
    payload.push_back(static_cast<float>(points.size()));
    payload.push_back(0);
    for (const Point& p : points) {
        payload.push_back(p.x);
        payload.push_back(p.y);
    }
}

void Drawing::fill_with(std::span<const Point> points, const Paint& paint) {
    if (points.size() < 3)
        return;
    payload_.assign(paint.begin(), paint.end());
    outline(points, payload_);
    entry(fill_kind, payload_);
}

void Drawing::fill(std::span<const Point> points, Color c) {
    fill_with(points, solid(c));
}

void Drawing::rect(Color c, float x, float y, float w, float h) {
    const Point corners[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    fill(corners, c);
}

void Drawing::fill_down(std::span<const Point> points, Color first, Color second, float y1,
                        float y2) {
    fill_with(points, ramp_down(first, second, y1, y2));
}

// A zero, negative or not-a-number width is written as 0, and the entry is kept.
void Drawing::line(std::span<const Point> points, Color c, float width) {
    if (points.size() < 2)
        return;
    const Paint paint = solid(c);
    payload_.assign(paint.begin(), paint.end());
    // Width, round cap, round join, miter limit.
    payload_.insert(payload_.end(), {width > 0 ? width : 0.0f, 1.0f, 1.0f, 10.0f});
    outline(points, payload_);
    entry(stroke_kind, payload_);
}

void Drawing::text(std::string_view text, Color c, Align align, float x, float y, float size) {
    payload_.assign({c.r, c.g, c.b, c.a, size, alignment_code(align), x, y, 0.0f, 0.0f});
    // Through unsigned char, so byte 0xC3 becomes 195 and not -61 where char is signed.
    for (char ch : text)
        payload_.push_back(static_cast<float>(static_cast<unsigned char>(ch)));
    entry(text_kind, payload_);
}

} // namespace kelvane_module::panel
