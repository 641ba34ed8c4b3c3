#pragma once

// Starting helper programs found on the search path, without a shell.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelplugin {

struct Spawned {
    pid_t pid = -1;
    int error = 0; // errno when pid is -1
};

// Starts argv[0] from the search path. The child keeps only standard input,
// output and error; with `output` >= 0 its standard output goes there. With
// `own_group` it leads a process group of its own (its number is the
// child's), so that it can be ended with everything it started.
Spawned spawn(const std::vector<std::string>& argv, int output = -1, bool own_group = false);

// Waits for the child on a detached thread.
void reap_later(pid_t pid);

} // namespace kelplugin
