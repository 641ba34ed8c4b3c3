/*
 * Launches child programs through posix_spawnp and collects them once they end. spawn turns the
 * arguments, the output descriptor and the group wish into what posix_spawnp takes, and gives back
 * a pid or an error number. The pid can then go to reap_later, so that the ended child does not
 * stay a zombie.
 */
#include "spawn.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace kelplugin {

Spawned spawn(const std::vector<std::string>& argv, int output, bool own_group) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (int e = posix_spawn_file_actions_init(&actions); e != 0)
        return {-1, e};
    posix_spawnattr_t attributes;
    if (int e = posix_spawnattr_init(&attributes); e != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return {-1, e};
    }
    // These calls return their error number; the first failure skips the later steps but still
    // reaches both destroy calls.
    int e = 0;
    if (output >= 0)
        e = posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // A program started from a host must not hold the host's devices and sockets.
    if (e == 0)
        e = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (e == 0 && own_group) {
        // Without this flag the group number set below would be ignored.
        e = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (e == 0)
            e = posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    if (e == 0)
        e = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0)
        return {-1, e};
    return {pid, 0};
}

void reap_later(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // The opener runs on; it stays a zombie until the process ends.
    }
}

} // namespace kelplugin
