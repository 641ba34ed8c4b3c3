#pragma once

// What the editor window drives: the UI object that paints each frame, and the
// host context it is handed. The window host (JUCE side) implements
// HostContext; the editor's own library implements EditorUi. Both sides see
// only this header, so the editor stays free of the plug-in framework.

#include "kelplugin/params.hpp"

#include <cstdint>

namespace kelvane_ui::gui {
class Ui;
}

namespace kelplugin {

// The plug-in framework's per-editor context: parameter gestures (begin, set,
// end through host::Gestures), a parameter's current normalised value, the
// editor's resize request and the parameter set the editor was built for.
class HostContext : public host::Gestures {
public:
    virtual double normalized(std::uint32_t id) const = 0;
    // Asks the host for a new editor size in logical pixels; false when refused.
    virtual bool request_resize(std::uint32_t width, std::uint32_t height) = 0;
    virtual KelParams& params() const = 0;
};

// The UI object. Every call is made with the UI object's lock held.
class EditorUi {
public:
    virtual ~EditorUi() = default;
    // One frame, on the window's thread (or the caller's, for a screenshot).
    virtual void ui(kelvane_ui::gui::Ui& root, HostContext& host) = 0;
    // Once per open, before the window exists.
    virtual void on_open(HostContext& host);
    // When the host reports a state change.
    virtual void state_changed(HostContext& host);
};

inline void EditorUi::on_open(HostContext&) {}
inline void EditorUi::state_changed(HostContext&) {}

} // namespace kelplugin
