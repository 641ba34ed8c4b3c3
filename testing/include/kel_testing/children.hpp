#pragma once

// The child processes of a process (this one unless given) that run a given
// program and are still there (zombies included).

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kel_testing {

inline std::vector<pid_t> children_named(const std::string& program, pid_t of = ::getpid()) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (name) state ppid ...; the name is cut to 15 bytes.
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == of && !name.empty() && program.substr(0, 15) == name)
            found.push_back(static_cast<pid_t>(std::stol(line.substr(0, open))));
    }
    return found;
}

} // namespace kel_testing
