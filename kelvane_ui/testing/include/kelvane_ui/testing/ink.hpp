#pragma once

// The pixels in which two pictures of one scene differ: what one thing adds
// to a picture (the scene drawn with and without it), or what is drawn in one
// colour (the scene drawn with that colour changed). Anti-aliased edges count.

#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace kelvane_ui::testing {

struct Ink {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<bool> mask; // width × height

    static Ink between(const snapshot::Picture& a, const snapshot::Picture& b) {
        Ink ink{a.width, a.height, std::vector<bool>(std::size_t{a.width} * a.height)};
        for (std::size_t i = 0; i < ink.mask.size(); ++i) {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(int{a.rgb[3 * i + c]} - int{b.rgb[3 * i + c]});
            ink.mask[i] = d > 30;
        }
        return ink;
    }
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < width &&
               static_cast<std::uint32_t>(y) < height &&
               mask[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
    // The smallest rectangle of whole pixels holding the ink inside `within`.
    std::optional<gui::Rect> bounds(gui::Rect within) const {
        std::optional<gui::Rect> r;
        for (int y = static_cast<int>(within.top()); y < static_cast<int>(within.bottom()); ++y)
            for (int x = static_cast<int>(within.left()); x < static_cast<int>(within.right()); ++x)
                if (at(x, y)) {
                    const gui::Vec2 lo{static_cast<float>(x), static_cast<float>(y)};
                    const gui::Vec2 hi{lo.x + 1, lo.y + 1};
                    r = r ? gui::Rect{{std::min(r->min.x, lo.x), std::min(r->min.y, lo.y)},
                                      {std::max(r->max.x, hi.x), std::max(r->max.y, hi.y)}}
                          : gui::Rect{lo, hi};
                }
        return r;
    }
    gui::Rect all() const {
        return {{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    }
    // Runs of rows with ink inside `within`: the lines of a text, as (first
    // row, last row + 1).
    std::vector<std::pair<int, int>> bands(gui::Rect within) const {
        std::vector<std::pair<int, int>> out;
        bool in = false;
        for (int y = static_cast<int>(within.top()); y < static_cast<int>(within.bottom()); ++y) {
            bool any = false;
            for (int x = static_cast<int>(within.left());
                 x < static_cast<int>(within.right()) && !any; ++x)
                any = at(x, y);
            if (any && !in)
                out.push_back({y, y + 1});
            if (any)
                out.back().second = y + 1;
            in = any;
        }
        return out;
    }
};

} // namespace kelvane_ui::testing
