#pragma once

// Size limits that are worked out when they are asked for. The framework's X
// window code asks a window's limits whenever the X server gives the window a
// size (the window's copy of that code, patched in cmake/kel_juce.cmake); a
// window whose limits follow something else (the plug-in's window follows its
// editor's, which follow the display the editor is on) gives its constrainer
// this side as well, and they are brought up to date before they are read.

namespace gui_host::editor {

class LiveLimits {
public:
    // Sets the constrainer's size limits to what they are now.
    virtual void refresh_limits() = 0;

protected:
    ~LiveLimits() = default;
};

} // namespace gui_host::editor
