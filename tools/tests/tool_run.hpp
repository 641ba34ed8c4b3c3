#pragma once

// Runs the render tool as a user would, through the shell, with a data folder
// of its own: its exit status and what it printed.

#include "kel_testing/temp_dir.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kel_test {

struct ToolRun {
    int status = -1; // -1 when a signal ended it
    std::string out, err;
};

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `args` as the shell reads them; `before` runs first in the same shell
// ("ulimit -v ...; ").
inline ToolRun run_tool(const std::string& args, const std::string& before = {}) {
    const TempDir dir;
    const std::string command = before + "KELVANE_DATA_DIR=\"" + (dir.path() / "data").string() +
                                "\" " + KEL_RENDER_TOOL + " " + args + " >\"" +
                                (dir.path() / "out").string() + "\" 2>\"" +
                                (dir.path() / "err").string() + "\"";
    ToolRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text(dir.path() / "out");
    r.err = read_text(dir.path() / "err");
    return r;
}

} // namespace kel_test
