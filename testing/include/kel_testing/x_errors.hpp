#pragma once

// For test programs that open windows without being the framework's own
// application: on an X server without a window manager the framework's window
// code provokes harmless X errors, which Xlib's default handler turns into an
// exit. This handler logs them and goes on. Install it before any window opens.

namespace kel_testing {

void log_x_errors();

} // namespace kel_testing
