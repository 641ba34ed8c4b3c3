#pragma once

// The screens of native modules: each frame the module's drawing list is
// hashed, rendered into a texture only when it, the scale or the look
// changed, and painted with its texts. One cache per patch view, used on the
// UI thread only.

#include "kelplugin/editor/own_panels.hpp"
#include "kelplugin/editor/patch/pictures.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "rovivev/patch/patch.hpp"
#include "veridu/drawing.hpp"
#include "veridu/svg.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelplugin::editor::patch {

// 64-bit FNV-1a over the list, one whole 32-bit value at a time.
std::uint64_t list_hash(std::span<const float> values);

// The part of a panel a drawing covers, in panel pixels: its bounds cut to
// the panel and widened to whole pixels; (0, 0, 1, 1) when nothing is left.
using Covered = std::array<float, 4>;
Covered drawing_area(std::optional<veridu::ListClip> bounds, float panel_width, float panel_height);

// The render scale and picture size for an area: the longer side at most
// 2048 pixels.
struct Resolution {
    float scale = 0.0f;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Resolution&) const = default;
};
Resolution resolution(const Covered& area, float scale);

// How far a text of this size moves from its anchor for its alignment flags:
// 0x2 centre, 0x4 right; 0x8 top, 0x10 middle, 0x20 bottom, else baseline.
gui::Vec2 text_offset(std::uint32_t flags, gui::Vec2 size);

struct Sketch {
    gui::TextureHandle texture;
    std::vector<veridu::drawing::Text> texts;
    std::uint64_t hash = 0;
    float scale = 0.0f;
    ToneSet tones{};
    Covered area{};
};

struct Drawings {
    std::map<std::uint32_t, Sketch> sketches;
    std::map<std::uint64_t, std::vector<veridu::Svg>> kind_pictures;

    // Paints the module's screens on its panel, whose top-left corner is at
    // `origin`, rendering again only when needed; `view` is the module's
    // running instance.
    void show(const gui::Painter& painter, const rovivev::patch::ModuleInst& module,
              std::uint64_t view, const own_panels::OwnPanel& own, gui::Vec2 origin, float zoom);
    // Drops the sketches of modules the patch no longer has, once there are
    // more sketches than modules.
    void prune(const rovivev::patch::Patch& patch);
};

} // namespace kelplugin::editor::patch
