// Each compile works in a folder of its own in the temporary folder; none is
// left behind, however the compile ends: stopped, killed, or ended with the
// process that started it.

#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/compile_process.hpp"

#include "kel_testing/children.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <future>

extern char** environ;

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::stub;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

std::vector<std::string> compile_folders(const fs::path& in) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(in))
        if (e.path().filename().string().starts_with(compiler::folder_prefix))
            out.push_back(e.path().filename().string());
    return out;
}

// The process's temporary folder is a fresh one while it lives.
struct OwnTemporary {
    TempFolder folder;
    std::string before;
    OwnTemporary() {
        if (const char* t = std::getenv("TMPDIR"))
            before = t;
        ::setenv("TMPDIR", folder.path().c_str(), 1);
    }
    ~OwnTemporary() {
        if (before.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", before.c_str(), 1);
    }
};

rovivev::Result<compiler::Reply, compiler::Problem> spin(const compiler::Options& how,
                                                         const std::atomic<bool>& cancelled) {
    const compiler::Request request{stub().faust->path(), stub().faust->include(),
                                    stub().root.path(), "S", in_mode(10)};
    return compiler::run(request, how, cancelled);
}

TEST(CompileFolders, NoneIsLeftWhenACompileIsStoppedOrItsProcessKilled) {
    ASSERT_TRUE(stub().faust);
    OwnTemporary tmp;
    compiler::Options how = compiler::standard();
    std::atomic<bool> cancelled{false};

    // Killed from outside while it runs.
    auto running = std::async(std::launch::async, [&] { return spin(how, cancelled); });
    std::vector<pid_t> compiles;
    ASSERT_TRUE(kel_testing::wait_until([&] {
        compiles = kel_testing::children_named("kel_faust_compile");
        return compiles.size() == 1;
    }));
    const std::vector<std::string> folders = compile_folders(tmp.folder.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].starts_with(std::string(compiler::folder_prefix) +
                                       std::to_string(::getpid()) + "-"))
        << folders[0];
    ::kill(compiles[0], SIGKILL);
    auto killed = running.get();
    ASSERT_FALSE(killed);
    EXPECT_EQ(killed.error().text,
              "the compile was ended from outside (signal SIGKILL); it is tried again at the next "
              "start");
    EXPECT_TRUE(compile_folders(tmp.folder.path()).empty());

    // Stopped at its deadline, and cancelled.
    how.limits.deadline = std::chrono::seconds(1);
    EXPECT_FALSE(spin(how, cancelled));
    EXPECT_TRUE(compile_folders(tmp.folder.path()).empty());
    how.limits.deadline = std::chrono::seconds(600);
    running = std::async(std::launch::async, [&] { return spin(how, cancelled); });
    ASSERT_TRUE(kel_testing::wait_until(
        [&] { return kel_testing::children_named("kel_faust_compile").size() == 1; }));
    cancelled = true;
    EXPECT_TRUE(running.get().error().cancelled);
    EXPECT_TRUE(compile_folders(tmp.folder.path()).empty());
}

// What the process's end does: every compile ends at once, its process and
// folder with it, whatever its thread is doing, and none starts after. Run in
// a child process of the test's, as it ends compiling there for good.
TEST(CompileFoldersDeathTest, EndingAllLeavesNothingAndStartsNoMore) {
    ASSERT_TRUE(stub().faust);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OwnTemporary tmp;
    const auto ends = [&] {
        compiler::Options how = compiler::standard();
        const std::atomic<bool> never{false};
        std::vector<std::future<rovivev::Result<compiler::Reply, compiler::Problem>>> running;
        for (int i = 0; i < 2; ++i)
            running.push_back(std::async(std::launch::async, [&] { return spin(how, never); }));
        if (!kel_testing::wait_until(
                [&] { return kel_testing::children_named("kel_faust_compile").size() == 2; }))
            std::_Exit(2);
        compiler::end_all();
        // Before it returns, nothing is left.
        if (!compile_folders(tmp.folder.path()).empty())
            std::_Exit(3);
        if (!kel_testing::children_named("kel_faust_compile").empty())
            std::_Exit(4);
        for (auto& r : running)
            if (auto ended = r.get(); ended || !ended.error().cancelled)
                std::_Exit(5);
        if (auto after = spin(how, never); after || !after.error().cancelled)
            std::_Exit(6);
        if (!compile_folders(tmp.folder.path()).empty())
            std::_Exit(7);
        std::_Exit(0);
    };
    EXPECT_EXIT(ends(), ::testing::ExitedWithCode(0), "");
}

// Folders a process left when it was killed are removed by the next one;
// those of processes still there stay.
TEST(CompileFolders, AbandonedFoldersOfEndedProcessesAreRemoved) {
    TempFolder tmp;
    // A process that has ended: its number is free.
    pid_t ended = -1;
    char* args[] = {const_cast<char*>("/bin/true"), nullptr};
    ASSERT_EQ(::posix_spawn(&ended, "/bin/true", nullptr, nullptr, args, environ), 0);
    ::waitpid(ended, nullptr, 0);
    const std::string prefix(compiler::folder_prefix);
    const std::vector<std::string> names = {
        prefix + std::to_string(ended) + "-abc123",       // its process ended
        prefix + std::to_string(::getpid()) + "-def456",  // this process's own
        prefix + std::to_string(::getppid()) + "-ghi789", // a live process's
        prefix + "xyz",                                   // not named after a process
        "other-" + std::to_string(ended) + "-abc123",
    };
    for (const std::string& n : names) {
        fs::create_directories(tmp.path() / n / "inside");
        std::ofstream(tmp.path() / n / "inside" / "T.dsp.json") << "{}";
    }
    compiler::remove_abandoned_folders(tmp.path());
    EXPECT_FALSE(fs::exists(tmp.path() / names[0]));
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_TRUE(fs::exists(tmp.path() / names[i])) << names[i];
}

} // namespace
