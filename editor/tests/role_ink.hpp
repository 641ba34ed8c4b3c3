#pragma once

// What a picture shows in one colour role: the same scene drawn twice, with
// the role red and then blue in the look; the pixels that differ are the ones
// drawn in that role (anti-aliased edges included).

#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace role_ink {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;
namespace snapshot = kelvane_ui::snapshot;

struct Ink {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<bool> mask; // width × height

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
                    const gui::Rect px{{static_cast<float>(x), static_cast<float>(y)},
                                       {static_cast<float>(x + 1), static_cast<float>(y + 1)}};
                    r = r ? gui::Rect{{std::min(r->min.x, px.min.x), std::min(r->min.y, px.min.y)},
                                      {std::max(r->max.x, px.max.x), std::max(r->max.y, px.max.y)}}
                          : px;
                }
        return r;
    }
    // Runs of rows with ink between x0 and x1: the lines of a text, as
    // (first row, last row + 1).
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

inline Ink difference(const snapshot::Picture& a, const snapshot::Picture& b) {
    Ink ink{a.width, a.height, std::vector<bool>(std::size_t{a.width} * a.height)};
    for (std::size_t i = 0; i < ink.mask.size(); ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d += std::abs(int{a.rgb[3 * i + c]} - int{b.rgb[3 * i + c]});
        ink.mask[i] = d > 30;
    }
    return ink;
}

// `draw` is called twice, with the role red and then blue in the look current
// on the calling thread (or in `look`, made current for the call).
inline Ink of(theme::Role role, const std::function<snapshot::Picture()>& draw,
              theme::WindowLook* look = nullptr) {
    std::optional<theme::WindowLook::Scope> scope;
    if (look)
        scope.emplace(*look);
    const theme::Theme before = theme::current();
    theme::Theme t = before;
    t[role] = theme::bits_of(255, 0, 0, 255);
    theme::apply_here(t);
    const snapshot::Picture red = draw();
    t[role] = theme::bits_of(0, 0, 255, 255);
    theme::apply_here(t);
    const snapshot::Picture blue = draw();
    theme::apply_here(before);
    return difference(red, blue);
}

} // namespace role_ink
