#pragma once

// A stand-in for a desktop dialog program (zenity, kdialog) that waits for
// its user forever, for tests of what ends a dialog: put it on a private
// search path under the program's name.

#include "kel_testing/temp_dir.hpp"

#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kel_testing {

struct StandInDialog {
    // Where the stand-in writes its own process number ("dialog") and that of
    // a helper it starts ("helper"), once each is running.
    std::filesystem::path record;

    // Installs it as `bin`/`name`: it prints an answer at once, then waits
    // with its helper and never exits by itself.
    void install(const std::filesystem::path& bin, const std::string& name) const {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(record);
        const std::filesystem::path program = bin / name;
        std::ofstream(program) << "#!/bin/sh\n"
                               << "/bin/sleep 600 &\n"
                               << "echo $! > '" << (record / "helper.new").string() << "'\n"
                               << "echo $$ > '" << (record / "dialog.new").string() << "'\n"
                               << "/bin/mv '" << (record / "helper.new").string() << "' '"
                               << (record / "helper").string() << "'\n"
                               << "/bin/mv '" << (record / "dialog.new").string() << "' '"
                               << (record / "dialog").string() << "'\n"
                               << "printf '/home/u/chosen.json\\n'\n"
                               << "wait\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    // The numbers once the stand-in runs; none before.
    std::optional<pid_t> dialog() const { return number(record / "dialog"); }
    std::optional<pid_t> helper() const { return number(record / "helper"); }

    static std::optional<pid_t> number(const std::filesystem::path& file) {
        std::ifstream in(file);
        long n = 0;
        if (!(in >> n) || n <= 0)
            return std::nullopt;
        return static_cast<pid_t>(n);
    }
};

// A folder of its own for stand-ins, first on this process's search path
// while it lives, before the programs found there before.
struct StandInPath {
    kel_test::TempDir dir;
    std::filesystem::path bin = dir.path() / "bin";
    kel_test::ScopedEnv path{"PATH", bin.string() + ":" + search_path()};

    static std::string search_path() {
        const char* now = std::getenv("PATH");
        return now != nullptr ? now : "/usr/bin:/bin";
    }
};

// Whether a process has ended: it is gone, or a zombie nobody has reaped yet.
inline bool process_ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    const auto paren = stat.rfind(')');
    return stat.empty() ||
           (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z');
}

} // namespace kel_testing
