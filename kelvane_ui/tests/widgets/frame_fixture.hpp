#pragma once

// A headless frame with the editor's fonts and visuals installed, and helpers
// that read shapes back from its meshes by colour.

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <imgui.h>

#include <array>
#include <optional>
#include <vector>

namespace kelvane_ui::widgets::test {

struct Installed {
    testing::FrameDriver driver;
    explicit Installed(bool anti_aliased = true) {
        theme::install(driver.ctx());
        driver.run(1, [&](gui::Context&) {
            ImGui::GetStyle().AntiAliasedLines = anti_aliased;
            ImGui::GetStyle().AntiAliasedFill = anti_aliased;
        });
    }
};

inline std::array<std::uint8_t, 4> straight_of(theme::Role r) {
    return theme::straight(theme::color(r));
}

// Every vertex of the frame whose colour has these red, green and blue (any
// alpha when none is given).
inline std::vector<gui::Vertex> vertices_of(const std::vector<gui::ClippedMesh>& meshes,
                                            std::array<std::uint8_t, 4> c, bool any_alpha = false) {
    std::vector<gui::Vertex> out;
    for (const auto& m : meshes) {
        for (const auto& v : m.vertices) {
            if (v.color[0] == c[0] && v.color[1] == c[1] && v.color[2] == c[2] &&
                (any_alpha || v.color[3] == c[3])) {
                out.push_back(v);
            }
        }
    }
    return out;
}

inline std::optional<gui::Rect> bounds(const std::vector<gui::Vertex>& vs) {
    if (vs.empty())
        return std::nullopt;
    gui::Rect r{vs[0].pos, vs[0].pos};
    for (const auto& v : vs) {
        r.min.x = std::min(r.min.x, v.pos.x);
        r.min.y = std::min(r.min.y, v.pos.y);
        r.max.x = std::max(r.max.x, v.pos.x);
        r.max.y = std::max(r.max.y, v.pos.y);
    }
    return r;
}

} // namespace kelvane_ui::widgets::test
