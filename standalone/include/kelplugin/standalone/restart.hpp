#pragma once

// Ending the standalone program in order, and starting it again.

#include "kelplugin/params.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::standalone {

// What must stop before the process ends: the audio device and the MIDI
// input. The program sets it once it has started them.
void set_before_exit(std::function<void()> stop);
// Runs the stop step (once; later calls do nothing).
void stop_devices();

// Ends the process at once with the status, without running static
// destructors under threads that still run. The dialogs it opened close.
[[noreturn]] void end_process(int status);

// This process's environment with KELVANE_RESTART_WAIT_MS set to "600".
std::vector<std::string> restart_environment(char** environment);

// Saves the state, starts this program again and ends this process with
// status 0. When the program's file cannot be found or started, it logs a
// warning and returns: this process keeps running.
void restart(const KelParams& params);

} // namespace kelplugin::standalone
