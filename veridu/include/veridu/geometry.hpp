#pragma once

// The colour and the 2x3 transform that every part of panel art shares.

#include <optional>

namespace veridu {

// Straight (not premultiplied) colour, each channel 0 to 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Point {
    float x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Maps (x, y) to (a x + c y + e, b x + d y + f).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    float det() const { return a * d - b * c; }
    // The product applies `then` first: (this × then)(p) = this(then(p)).
    Affine operator*(const Affine& t) const {
        return {a * t.a + c * t.b, b * t.a + d * t.b,     a * t.c + c * t.d,
                b * t.c + d * t.d, a * t.e + c * t.f + e, b * t.e + d * t.f + f};
    }
    std::optional<Affine> inverse(float min_det = 0) const;
    friend bool operator==(const Affine&, const Affine&) = default;
};

} // namespace veridu
