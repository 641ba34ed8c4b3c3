#pragma once

// The framework's X connection held by the calling thread (XLockDisplay): the
// other threads' calls on it wait until it is let go, the holder's own go on.
// Defined in the framework's window code (cmake/kel_juce.cmake patches it in).

namespace gui_host::editor {

// Waits until the connection is free and holds it; the connection held, or
// null when there is none.
void* hold_x_connection() noexcept;

// Lets go of what `hold_x_connection` held.
void let_go_x_connection(void* held) noexcept;

} // namespace gui_host::editor
