#pragma once

// What a picture shows in one colour role: the same scene drawn twice, with
// the role red and then blue in the look; the pixels that differ are the ones
// drawn in that role (anti-aliased edges included).

#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/ink.hpp"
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

using Ink = kelvane_ui::testing::Ink;

inline Ink difference(const snapshot::Picture& a, const snapshot::Picture& b) {
    return Ink::between(a, b);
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
