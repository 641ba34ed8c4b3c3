#pragma once

// Things planted under a file name before the program writes there: a link to
// one of the user's files, a dangling link, a pipe, a file left by a crash;
// and a way to tell that a write did not wait on them.

#include "kel_testing/wait.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kel_testing {

enum class Planted { nothing, link_to_user_file, dangling_link, fifo, leftover };

inline constexpr Planted every_plant[] = {Planted::nothing, Planted::link_to_user_file,
                                          Planted::dangling_link, Planted::fifo, Planted::leftover};

inline const char* name_of(Planted p) {
    switch (p) {
    case Planted::nothing:
        return "nothing";
    case Planted::link_to_user_file:
        return "a link to the user's file";
    case Planted::dangling_link:
        return "a dangling link";
    case Planted::fifo:
        return "a pipe";
    case Planted::leftover:
        return "a file left by a crash";
    }
    return "";
}

// Where a dangling link planted at `at` points: it must never come to exist.
inline std::filesystem::path nowhere_for(const std::filesystem::path& at) {
    return at.parent_path() / "nowhere";
}

// Plants `p` at `at`; whether it could.
inline bool plant(Planted p, const std::filesystem::path& at,
                  const std::filesystem::path& user_file) {
    std::error_code ec;
    switch (p) {
    case Planted::nothing:
        return true;
    case Planted::link_to_user_file:
        std::filesystem::create_symlink(user_file, at, ec);
        return !ec;
    case Planted::dangling_link:
        std::filesystem::create_symlink(nowhere_for(at), at, ec);
        return !ec;
    case Planted::fifo:
        return ::mkfifo(at.c_str(), 0600) == 0;
    case Planted::leftover:
        return static_cast<bool>(std::ofstream(at) << "half a file");
    }
    return false;
}

// Runs `work` on a thread of its own; false when it hasn't returned by the
// deadline. Work stuck opening one of the pipes in `fifos` is set free by a
// reader and a writer before this answers, so the test ends either way.
template <class F> bool returns(F&& work, const std::vector<std::filesystem::path>& fifos) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        work();
        done = true;
    });
    const bool in_time = wait_until([&] { return done.load(); });
    if (!in_time)
        for (const std::filesystem::path& f : fifos) {
            ::close(::open(f.c_str(), O_RDONLY | O_NONBLOCK));
            ::close(::open(f.c_str(), O_WRONLY | O_NONBLOCK));
        }
    t.join();
    return in_time;
}

} // namespace kel_testing
