#pragma once

// The picture published with a patch, and the editor's screenshot: both drawn
// by the UI kit's software rasteriser, without a window or a GPU.

#include "kelplugin/editor_ui.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/state.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelplugin::editor {

// A fresh patch view of the published patch, 1280 × 720 at scale 1.25, run
// until the GUI stops asking for frames (at most 61 passes), as PNG (RGB).
// None when encoding fails.
std::optional<std::vector<std::uint8_t>> publishing_picture(KelParams& params, Shared& shared,
                                                            const settings::Layout& layout);

// RGBA rows of 4 × width bytes, top row first.
struct Screenshot {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One pass of the UI object in a fresh context at time 0 over a cleared
// target of ⌊w × s⌋ × ⌊h × s⌋ pixels; none when a side is 0.
std::optional<Screenshot> screenshot(EditorUi& ui, HostContext& host, WindowSize size, float scale);

} // namespace kelplugin::editor
