#pragma once

// Mesa unloads its GL driver when the display that loaded it closes, and the
// memory the driver still holds then has no owner the leak checker can see,
// nor a module to name in its stack. Call this once a GL context exists: the
// driver stays loaded until the process ends, so that memory stays the
// driver's.

namespace kel_testing {

void keep_gl_driver_loaded();

} // namespace kel_testing
