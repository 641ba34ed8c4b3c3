#pragma once

// The pictures of modules that draw their own panel: the art as a texture at
// the size the panel has on screen, toned into the look. One cache per patch
// view, used on the UI thread only.

#include "kelplugin/editor/own_panels.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/texture.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// How a panel's art is toned: its own three numbers (0.94 each when it has
// none), then the look's panel, well and text colours as RGB from 0 to 1.
using ToneSet = std::array<float, 12>;
ToneSet tones_of(const own_panels::OwnPanel& own);
own_panels::Tones toning(const ToneSet& tones);

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// A panel's size in pixels at this zoom and display, its longer side kept to
// at most 4096 pixels and its proportions kept.
PixelSize wanted_size(float width, float height, float zoom, float pixels_per_point);

// PNG art as a picture: only 8-bit RGB or RGBA of 1 to 8192 pixels a side;
// anything else (grey, palette, 16-bit, too large, damaged) gives none.
std::optional<gui::ColorImage> png_art(std::span<const std::uint8_t> bytes);

class Pictures {
public:
    struct Entry {
        gui::TextureHandle texture; // not valid: the picture could not be made
        PixelSize made;
        ToneSet made_tones{};
        PixelSize pending;
        std::uint64_t pending_since = 0;
    };

    // The texture of the panel's art at the wanted size, made or made again
    // as needed; none when the panel's art can't be shown. While only the
    // size changes, the old picture is kept until the new size has held for
    // two frames.
    std::optional<gui::TextureId> show(gui::Context& ctx, const own_panels::OwnPanel& own,
                                       PixelSize wanted, const ToneSet& tones);

    std::map<std::uint64_t, Entry> entries;
};

} // namespace kelplugin::editor::patch
