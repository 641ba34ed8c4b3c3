/*
 * Bounds a window size by the usable area of the screen a component is on, or of the primary
 * display when there is no component, it is not on the desktop, or no display is found for it.
 */
#include "gui_host/editor/screen_fit.hpp"

#include "kelplugin/window_size.hpp"

namespace gui_host::editor {

Size fit_to_screen(Size size, const juce::Component* near) {
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    if (near != nullptr)
        if (const juce::Component* top = near->getTopLevelComponent(); top->isOnDesktop())
            display = displays.getDisplayForRect(top->getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    std::optional<kelplugin::WindowSize> screen;
    // Without a display of positive area, screen stays empty. The check also keeps a negative side
    // from becoming a huge unsigned one.
    if (display != nullptr && display->userArea.getWidth() > 0 && display->userArea.getHeight() > 0)
        screen = kelplugin::WindowSize{static_cast<std::uint32_t>(display->userArea.getWidth()),
                                       static_cast<std::uint32_t>(display->userArea.getHeight())};
    kelplugin::WindowSize fitted = kelplugin::bounded_window({size[0], size[1]}, screen);
    if (fitted.width == 0 || fitted.height == 0)
        fitted = kelplugin::smallest_window;
    return {fitted.width, fitted.height};
}

Size largest_on_screen(const juce::Component* near) {
    // The largest 32-bit sides leave the result to the bounds in fit_to_screen.
    return fit_to_screen({0xffffffffu, 0xffffffffu}, near);
}

} // namespace gui_host::editor
