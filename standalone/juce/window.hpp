#pragma once

// The program's top-level window: the editor in a framework window, served by
// its own thread, which is the framework's message thread.

#include "kelplugin/standalone/app.hpp"

namespace kelplugin::standalone::window {

class Shell final : public WindowShell {
public:
    WindowEnd run(WindowRequest request) override;
};

// From now on SIGINT and SIGTERM close the window as the close button does.
void close_on_signals();

} // namespace kelplugin::standalone::window
