#pragma once

// The pictures of modules that draw their own panel: the art as a texture at
// the size the panel has on screen, toned into the look, made on a thread of
// its own while the frames go on. One cache per patch view, used on the UI
// thread only.

#include "kelplugin/editor/own_panels.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/texture.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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

// The picture of a panel's art at a size and in tones: PNG art decoded, SVG
// art drawn within the bounds of panel art (at the panel's own size when
// it is past them at a larger one). None when it can't be made.
std::optional<gui::ColorImage> art_picture(const own_panels::OwnPanel& own, PixelSize size,
                                           const ToneSet& tones);

class Pictures {
public:
    // Where a making thread leaves its picture; empty while it runs.
    struct Slot {
        std::mutex lock;
        bool done = false;
        std::optional<gui::ColorImage> image;
    };
    struct Making {
        PixelSize size;
        ToneSet tones{};
        std::shared_ptr<Slot> slot;
    };
    struct Entry {
        gui::TextureHandle texture; // not valid until a picture was made
        PixelSize made;
        ToneSet made_tones{};
        PixelSize pending;
        std::uint64_t pending_since = 0;
        std::optional<Making> making; // at most one at a time
        // What could not be made is not tried again.
        std::optional<std::pair<PixelSize, ToneSet>> failed;
    };

    // The texture of the panel's art at the wanted size, made or made again
    // as needed, shown once it has been made; none while there is none to
    // show. While only the size changes, the old picture is kept until the
    // new size has held for two frames; while a picture is made, the last one
    // stays.
    std::optional<gui::TextureId> show(gui::Context& ctx, const own_panels::OwnPanel& own,
                                       PixelSize wanted, const ToneSet& tones);

    // Makes the pictures on the calling thread: for pictures of the editor
    // drawn off the screen, which must show the art in their one pass.
    bool at_once = false;

    std::map<std::uint64_t, Entry> entries;
};

} // namespace kelplugin::editor::patch
