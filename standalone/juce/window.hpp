#pragma once

// The program's top-level window: the editor in a framework window, served by
// its own thread, which is the framework's message thread.

#include "kelplugin/standalone/app.hpp"

namespace kelplugin::standalone::window {

class Shell final : public WindowShell {
public:
    std::optional<std::string> cannot_open() override;
    WindowEnd run(WindowRequest request) override;
};

} // namespace kelplugin::standalone::window
