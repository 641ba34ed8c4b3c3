#pragma once

// A screen's draw list: a flat list of float words, one entry per operation.
// Every entry is [kind, 4 + payload length, clip left, top, right, bottom,
// payload...]; without a clip the four clip words are 1, 0, 0, 0. Kinds: 1
// fill, 2 stroke, 3 text. Fills and strokes start with a 19-word paint block
// and end with one outline (point count, 0, then x, y per point).

#include "kelvane_module/color.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvane_module::panel {

// Where a text's x lies; y is always the middle of the text's height.
enum class Align { left, centre, right };

using Paint = std::array<float, 19>;

// A paint of one colour.
Paint solid(Color c);
// A vertical ramp from `first` at y1 to `second` at y2, whatever the shape.
Paint ramp_down(Color first, Color second, float y1, float y2);

class Drawing {
public:
    // Left, top, right, bottom; entries written from now on carry it.
    std::optional<std::array<float, 4>> clip;

    const std::vector<float>& words() const { return words_; }
    bool empty() const { return words_.empty(); }

    // Solid fill of the polygon; nothing for fewer than 3 points.
    void fill(std::span<const Point> points, Color c);
    // Solid fill of the rectangle (x, y), (x + w, y), (x + w, y + h), (x, y + h).
    void rect(Color c, float x, float y, float w, float h);
    // Fill of the polygon with ramp_down; nothing for fewer than 3 points.
    void fill_down(std::span<const Point> points, Color first, Color second, float y1, float y2);
    // Fill with a given paint; nothing for fewer than 3 points.
    void fill_with(std::span<const Point> points, const Paint& paint);
    // Stroke of the open polyline, width at least 0, round caps and joins;
    // nothing for fewer than 2 points.
    void line(std::span<const Point> points, Color c, float width);
    // One word per UTF-8 byte; an empty text still writes its entry.
    void text(std::string_view text, Color c, Align align, float x, float y, float size);
    // The entry frame of `kind` around `payload`.
    void entry(float kind, std::span<const float> payload);
    // Appends the outline block of `points` to `payload`.
    static void outline(std::span<const Point> points, std::vector<float>& payload);

private:
    std::vector<float> words_;
    std::vector<float> payload_; // reused between entries
};

} // namespace kelvane_module::panel
