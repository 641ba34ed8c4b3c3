#pragma once

// Starts a named helper thread that nobody joins. The function holds shared
// ownership of everything it touches and ends when its channel closes; the
// plug-in's code stays loaded for it (the module is never unloaded). Each job
// it takes from its channel is one piece of work that the process's end waits
// for (rovivev/process_end.hpp).

#include <functional>
#include <string>

namespace kelplugin::editor::module_options {

// False when the system could not start the thread.
bool start_detached(const char* name, std::function<void()> run);

} // namespace kelplugin::editor::module_options
