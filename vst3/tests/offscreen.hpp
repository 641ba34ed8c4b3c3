#pragma once

// The editor as a fresh plug-in instance would show it, drawn off screen by
// the UI kit's rasteriser instead of a window.

#include "kel_testing/x_screen.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelvane_ui/gui/input.hpp"
#include "rovivev/patch/patch.hpp"

#include <memory>
#include <vector>

namespace kel_host_test {

// Passes until the editor stops asking for another frame (at most 61).
kel_testing::Capture offscreen_editor(int width, int height);

// The editor off screen with a patch published as the playing one, driven
// frame by frame: where its parts lie is where the real window shows them.
class OffscreenEditor {
public:
    OffscreenEditor(int width, int height, const rovivev::patch::Patch& patch, const char* name);
    ~OffscreenEditor();
    // Frames until the editor stops asking for another (at most 61).
    void settle();
    void frame(std::vector<kelvane_ui::gui::Event> events = {});
    kelplugin::editor::Window& window();
    // The last frame's picture.
    kel_testing::Capture picture() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kel_host_test

#include <cstdint>
#include <optional>
#include <string_view>

namespace kel_host_test {

// A knob of the default voice as the patch view places it in a window of
// this size, with the page fitted as it opens.
struct KnobSpot {
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float centre_x() const { return (left + right) / 2; }
    float centre_y() const { return (top + bottom) / 2; }
};

// The first knob named `param` on the first module of the voice whose
// kind ends in `kind`.
std::optional<KnobSpot> offscreen_knob(int width, int height, std::string_view kind,
                                       std::string_view param);

} // namespace kel_host_test
