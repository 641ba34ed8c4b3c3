#pragma once

// What one reading or drawing of panel art may take. Reading is bounded by
// the size of the text, its elements and its style rules; drawing by the
// pixels of the picture, the points of its flattened outlines and a budget of
// steps that grows with the pixels drawn. Art past a bound is refused with a
// short text naming it, and every bound is checked before the memory it
// stands for is taken.
//
// A step is about what scanning one pixel cell in a fill takes: a couple of
// nanoseconds on a desktop machine. An edge of an outline costs three steps
// for each row and column it crosses, a point of a flattened outline 32,
// a colour mapped through the caller's map or a style declaration applied to
// an element sixteen. With the defaults a
// picture of w × h pixels takes at most 2^25 + 64·w·h steps, about a tenth of
// a second at 255 × 195 and a few seconds at the largest panel picture,
// 4096 × 4096; its outlines at most 2^22 points (32 MiB) at any size.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace veridu {

struct Limits {
    std::size_t text = std::size_t{8} << 20; // bytes of SVG text
    std::size_t elements = std::size_t{1} << 18;
    std::size_t rules = std::size_t{1} << 16; // selectors of style rules, all sheets
    // Pixels of one picture, or of the art at its own size: 16 bytes of
    // colour and 4 of coverage each.
    std::uint64_t pixels = std::uint64_t{1} << 24;
    std::uint64_t points = std::uint64_t{1} << 22; // of one drawing
    std::uint64_t steps_base = std::uint64_t{1} << 25;
    std::uint64_t steps_per_pixel = 64; // as many layers over the whole picture

    // No more than the largest picture gives: art whose own size is past
    // it is still searched within a bound.
    std::uint64_t steps(std::uint32_t width, std::uint32_t height) const {
        const std::uint64_t area = std::uint64_t{width} * height;
        return steps_base + steps_per_pixel * (area < pixels ? area : pixels);
    }
};

inline constexpr Limits limits{};

// Steps of the work that is not a pixel cell.
inline constexpr std::uint64_t edge_steps = 3;
inline constexpr std::uint64_t point_steps = 32;
inline constexpr std::uint64_t color_steps = 16;
inline constexpr std::uint64_t declaration_steps = 16;

// The steps and points a drawing has left. Once a charge is refused every
// later one is.
class Budget {
public:
    explicit Budget(std::uint64_t steps = std::numeric_limits<std::uint64_t>::max(),
                    std::uint64_t points = std::numeric_limits<std::uint64_t>::max())
        : steps_(steps), points_(points), steps_left_(steps), points_left_(points) {}
    Budget(const Limits& bounds, std::uint32_t width, std::uint32_t height)
        : Budget(bounds.steps(width, height), bounds.points) {}

    bool take(std::uint64_t steps) {
        if (spent_ || steps > steps_left_) {
            spent_ = true;
            return false;
        }
        steps_left_ -= steps;
        return true;
    }
    // Points also take their steps.
    bool take_points(std::uint64_t n) {
        if (!spent_ && n > points_left_) {
            spent_ = points_out_ = true;
            return false;
        }
        if (!take(n * point_steps))
            return false;
        points_left_ -= n;
        return true;
    }
    bool spent() const { return spent_; }
    // Whether the points ran out rather than the steps.
    bool points_out() const { return points_out_; }
    std::uint64_t steps() const { return steps_; }
    std::uint64_t points() const { return points_; }
    std::uint64_t steps_left() const { return steps_left_; }

private:
    std::uint64_t steps_, points_;
    std::uint64_t steps_left_, points_left_;
    bool spent_ = false;
    bool points_out_ = false;
};

// Charges `n` steps to a budget when there is one.
inline bool take(Budget* budget, std::uint64_t n) {
    return budget == nullptr || budget->take(n);
}
inline bool take_points(Budget* budget, std::uint64_t n) {
    return budget == nullptr || budget->take_points(n);
}

// The texts of art past a bound.
std::string too_long(std::size_t bytes, std::size_t most);
std::string too_many_elements(std::size_t most);
std::string too_many_rules(std::size_t most);
// Of a budget that ran out drawing at that size.
std::string too_much_drawing(std::uint32_t width, std::uint32_t height, const Budget& budget);

} // namespace veridu
