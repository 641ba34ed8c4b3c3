#pragma once

// What one frame gives back to the window host: texture changes, clipped
// triangle meshes, platform commands (clipboard, cursor) and when to repaint.

#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/gui/texture.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane_ui::gui {

// The pointer's look.
enum class CursorIcon : std::uint8_t {
    none_shown,
    standard,
    text,
    resize_all,
    resize_vertical,
    resize_horizontal,
    resize_nesw,
    resize_nwse,
    pointing_hand,
    not_allowed,
    grab,
    grabbing,
    crosshair,
};

// One vertex: position in points, texture coordinates, sRGB colour with
// straight alpha (as the GUI library blends).
struct Vertex {
    Vec2 pos;
    Vec2 uv;
    std::array<std::uint8_t, 4> color{};
};

// Triangles drawn with one texture inside one clip rectangle (in points).
struct ClippedMesh {
    Rect clip;
    TextureId texture;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices; // three per triangle
};

struct PlatformOutput {
    CursorIcon cursor = CursorIcon::standard;
    // Text to put on the system clipboard (the last copy of the frame).
    std::optional<std::string> copied_text;
};

struct FullOutput {
    TexturesDelta textures;
    std::vector<ClippedMesh> meshes; // back to front
    PlatformOutput platform;
    float pixels_per_point = 1;
    // Seconds until the next frame is wanted (0: at once); none while idle.
    std::optional<double> repaint_after;
};

} // namespace kelvane_ui::gui
