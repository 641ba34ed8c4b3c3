#pragma once

// Ending the standalone program in order, and starting it again.

#include "kelplugin/params.hpp"
#include "rovivev/result.hpp"

#include <filesystem>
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

// How a log line that says why the program ends goes on: whether its state
// was saved.
std::string ending_words(bool saved);

// This process's environment with KELVANE_RESTART_WAIT_MS set to "600".
std::vector<std::string> restart_environment(char** environment);

// The program's own file as the system names it (" (deleted)" at its end when
// it has been removed or replaced since it started), or why it isn't found.
rovivev::Result<std::filesystem::path, std::string> own_file();

// Saves the state and starts `program` with the restart wait, not waiting
// for it. When there is no program file, or it cannot be started, a warning
// says why.
void start_again(const KelParams& params,
                 const rovivev::Result<std::filesystem::path, std::string>& program);

// Starts this program again (start_again with its own file) and ends this
// process with status 0, whether the new one started or not.
[[noreturn]] void restart(const KelParams& params);

} // namespace kelplugin::standalone
