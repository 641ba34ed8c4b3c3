#pragma once

// The library that, preloaded into a program, writes down every child process
// the program starts (testing/child_log/child_log.c), one a line, in the file
// that KEL_CHILD_LOG names. A test program gets its path from its build.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kel_testing {

// The environment entries that preload `library` into a program, writing to
// `log`. The sanitizers' runtime would refuse to start after a library
// preloaded before it; it is told not to.
inline std::vector<std::string> child_log_environment(const std::string& library,
                                                      const std::filesystem::path& log) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    return {"LD_PRELOAD=" + library, "KEL_CHILD_LOG=" + log.string(),
            "ASAN_OPTIONS=" + options + "verify_asan_link_order=0"};
}

// What the log holds; empty when nothing was written down.
inline std::string child_log_text(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the library, preloaded into a shell, writes down the process the
// shell starts: that a log it leaves empty can be trusted here. The log is
// removed again.
inline bool child_log_works(const std::string& library, const std::filesystem::path& log) {
    std::string command;
    for (const std::string& entry : child_log_environment(library, log))
        command += "'" + entry + "' ";
    const bool ran =
        std::system(("env " + command + "/bin/sh -c '/bin/true; /bin/true'").c_str()) == 0;
    const bool written = !child_log_text(log).empty();
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    return ran && written;
}

} // namespace kel_testing
