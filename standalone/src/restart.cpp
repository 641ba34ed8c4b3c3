/*
 * Ends the program and, for a restart, starts it anew first. restart saves the state, spawns the
 * program's own file, stops the devices and ends the process, in that order. The step that stops
 * the devices is handed in by main and kept here under a lock, so the window's end and a restart
 * share it.
 */
#include "kelplugin/standalone/restart.hpp"

#include "kelplugin/dialogs.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/standalone/state_file.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

extern char** environ;

namespace kelplugin::standalone {

namespace {

std::mutex stop_lock;
std::function<void()> stop_step;

} // namespace

void set_before_exit(std::function<void()> stop) {
    std::lock_guard guard(stop_lock);
    stop_step = std::move(stop);
}

// The step is taken out under the lock and run outside it. It therefore runs once at most, a
// second call does nothing, and the step may itself use these functions without a deadlock.
void stop_devices() {
    std::function<void()> stop;
    {
        std::lock_guard guard(stop_lock);
        stop = std::exchange(stop_step, nullptr);
    }
    if (stop)
        stop();
}

std::string ending_words(bool saved) {
    return saved ? "; the state is saved and the program ends"
                 : "; the state is not saved and the program ends";
}

void end_process(int status) {
    dialogs::end_all();
    // The process ends without its exit handlers: the Faust compiles still
    // running end here, their folders with them.
    if (const auto& end_compiles = module_hosts().faust_end)
        end_compiles();
    // std::_Exit need not flush open streams, so it is done here for all of them.
    std::fflush(nullptr);
    std::_Exit(status);
}

// Copies the environment without an inherited wait and adds a single new one, so the name doesn't
// stand there twice. A null environment gives just that entry.
std::vector<std::string> restart_environment(char** environment) {
    constexpr std::string_view name = "KELVANE_RESTART_WAIT_MS=";
    std::vector<std::string> out;
    for (char** e = environment; e != nullptr && *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with(name))
            out.emplace_back(*e);
    out.emplace_back(std::string(name) + "600");
    return out;
}

rovivev::Result<std::filesystem::path, std::string> own_file() {
    std::error_code ec;
    // On Linux this link leads to the running program's file, whatever the working directory or
    // argv[0].
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return rovivev::fail(ec.message());
    return self;
}

// The state is saved before the new process starts, as that process reads it. A failed save
// doesn't hold up the restart; it is mentioned only if the start fails too.
void start_again(const KelParams& params,
                 const rovivev::Result<std::filesystem::path, std::string>& program) {
    const std::string ends = ending_words(save_state(params));
    if (!program) {
        log_line("Warning: Couldn't restart: the program's own file isn't found (" +
                 program.error() + ")" + ends);
        return;
    }
    std::vector<std::string> env = restart_environment(environ);
    std::vector<char*> envp;
    // envp points into the strings of env, so env must stay unchanged until the spawn. The null
    // after the last entry marks the end of the list.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.value().string();
    // The new process gets no options; addresses set by apply reach it through the environment.
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    // The new process waits before it opens the devices, so they are let go
    // of just after it has started.
    const int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data());
    // posix_spawn returns the error number itself, so errno isn't read.
    if (error != 0)
        log_line("Warning: Couldn't restart " + path + ": " + std::strerror(error) + ends);
}

// The process ends even if the new one couldn't be started; the log then says why.
void restart(const KelParams& params) {
    start_again(params, own_file());
    stop_devices();
    end_process(0);
}

} // namespace kelplugin::standalone
