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
