#pragma once

// The picture published with a patch, and the editor's screenshot: both drawn
// by the UI kit's software rasteriser, without a window or a GPU.

#include "kelplugin/editor_ui.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/state.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/theme.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelplugin::editor {

// The largest picture the library takes with a patch.
inline constexpr std::size_t largest_picture = 1 << 20;
// The most passes run again while the GUI keeps asking for another frame.
inline constexpr int most_redraws = 60;

// A fresh patch view of the published patch, 1280 × 720 at scale 1.25, in
// the look (with its background picture), run until the GUI stops asking for
// frames (at most 60 times more), as PNG (RGB). None when encoding fails or
// the PNG is too large to publish. Any thread: the look is made the calling
// thread's for the picture, and the background picture is read at once.
std::optional<std::vector<std::uint8_t>> publishing_picture(KelParams& params, Shared& shared,
                                                            const settings::Layout& layout,
                                                            const kelvane_ui::theme::Theme& look);

// The last picture of a snapshot run once and again while it asks for
// another frame, at most `most_redraws` times more.
kelvane_ui::snapshot::Picture settled(kelvane_ui::snapshot::Snapshot& snap,
                                      const std::function<void(kelvane_ui::gui::Ui&)>& contents);
// The picture as PNG bytes, or none when encoding fails or they pass
// `largest_picture`.
std::optional<std::vector<std::uint8_t>>
publishable_png(const kelvane_ui::snapshot::Picture& picture);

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
