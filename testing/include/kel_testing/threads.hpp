#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace kel_testing {

// Threads of this process with the name (as pthread_setname_np gave it).
inline int threads_named(const std::string& name) {
    int n = 0;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr)
        return 0;
    while (dirent* d = ::readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + d->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++n;
    }
    ::closedir(dir);
    return n;
}

} // namespace kel_testing
