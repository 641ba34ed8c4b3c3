#pragma once

// Whether the X server shows a window. A host may hide the editor without
// ending it by unmapping a window the editor's lies in (its own, or one
// further up, as a DAW closing its plug-in window does): the framework sees
// no event of its own for that, so the window glue asks the server. Defined
// in the framework's window code (cmake/kel_juce.cmake patches it in).

namespace gui_host::editor {

// Whether the window (of the framework's X connection) and every window it
// lies in are mapped; false when it isn't there or there is no connection.
// A round trip to the server. Message thread only.
bool x_window_viewable(unsigned long window) noexcept;

} // namespace gui_host::editor
