// How the program ends besides a plain close: a window that stopped by a
// fault, a signal, and a restart that cannot start the program's file. Each
// saves the state, ends with status 0 and says why in the log.
#include "kelplugin/standalone/app.hpp"
#include "kelplugin/standalone/restart.hpp"
#include "kelplugin/standalone/window_ending.hpp"

#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace kelplugin::standalone;

struct Ending : ::testing::Test {
    kel_test::TempDir data;
    kel_test::ScopedEnv data_env{"KELVANE_DATA_DIR", data.path().string()};
    kelplugin::KelParams params;
    fs::path state() const { return data.path() / "standalone.json"; }
};

TEST_F(Ending, EveryEndSavesAndEndsWithStatusZeroSayingWhy) {
    const struct {
        WindowEnd end;
        int signal;
        std::string said;
    } cases[] = {
        {{WindowEnd::fault, "a test fault"},
         0,
         "The window stopped by a fault: a test fault; the state is saved and the program ends\n"},
        {{WindowEnd::closed, ""}, 0, ""},
        {{WindowEnd::closed, ""},
         SIGHUP,
         "Asked to end by SIGHUP; the state is saved and the program ends\n"},
        {{WindowEnd::closed, ""},
         SIGTERM,
         "Asked to end by SIGTERM; the state is saved and the program ends\n"},
        {{WindowEnd::closed, ""},
         SIGQUIT,
         "Asked to end by SIGQUIT; the state is saved and the program ends\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        fs::remove(state());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(shut_down(c.end, params, c.signal), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
        EXPECT_TRUE(fs::exists(state()));
    }
}

TEST_F(Ending, ARestartThatCannotStartTheProgramSaysWhyAndSaves) {
    const struct {
        const char* name;
        rovivev::Result<fs::path, std::string> program;
        std::string said;
    } cases[] = {
        {"removed", data.path() / "kelvane_rizivav (deleted)",
         "Warning: Couldn't restart " + (data.path() / "kelvane_rizivav (deleted)").string() +
             ": No such file or directory; the state is saved and the program ends\n"},
        {"not found", rovivev::fail(std::string("Permission denied")),
         "Warning: Couldn't restart: the program's own file isn't found (Permission denied); "
         "the state is saved and the program ends\n"},
    };
    for (const auto& c : cases) {
        fs::remove(state());
        ::testing::internal::CaptureStderr();
        start_again(params, c.program);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.name;
        EXPECT_TRUE(fs::exists(state())) << c.name;
    }
}

// A save that fails is never reported as done: with a folder where the file
// goes, the warning says why and the line after it says the state is not saved.
TEST_F(Ending, AFailedSaveSaysTheStateIsNotSaved) {
    fs::create_directories(state() / "in the way");
    const std::string warning = "Warning: Couldn't save the app's state to " + state().string();
    const std::string not_saved = "; the state is not saved and the program ends\n";
    const struct {
        const char* name;
        std::function<void()> end;
        std::string said;
    } cases[] = {
        {"fault",
         [&] {
             shut_down({WindowEnd::fault, "a test fault"}, params, 0);
         },
         "The window stopped by a fault: a test fault" + not_saved},
        {"SIGTERM",
         [&] {
             shut_down({WindowEnd::closed, ""}, params, SIGTERM);
         },
         "Asked to end by SIGTERM" + not_saved},
        {"SIGQUIT",
         [&] {
             shut_down({WindowEnd::closed, ""}, params, SIGQUIT);
         },
         "Asked to end by SIGQUIT" + not_saved},
        {"restart", [&] { start_again(params, rovivev::fail(std::string("Permission denied"))); },
         "Warning: Couldn't restart: the program's own file isn't found (Permission denied)" +
             not_saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        c.end();
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::size_t line = said.find('\n');
        ASSERT_NE(line, std::string::npos) << said;
        EXPECT_EQ(said.substr(0, warning.size()), warning) << said;
        EXPECT_EQ(said.substr(line + 1), c.said);
        EXPECT_TRUE(fs::is_directory(state()));
    }
}

// The window's end as the main thread waits for it: told by the window thread
// (the first told end holds), or, once the program is asked to end, by no
// thread when the window thread doesn't answer within the grace.
TEST(WindowEnd, TheWindowThreadTellsOrTheGraceEndsTheWait) {
    {
        WindowEnding ending;
        std::thread window([&] {
            ending.tell({WindowEnd::fault, "a test fault"}, true);
            ending.tell({WindowEnd::closed, ""}, false);
        });
        const WindowEnding::Told told = ending.wait([] { return false; });
        window.join();
        EXPECT_TRUE(told.by_window_thread);
        EXPECT_EQ(told.end.kind, WindowEnd::fault);
        EXPECT_EQ(told.end.reason, "a test fault");
    }
    {
        // Asked, and the window thread never answers.
        WindowEnding ending;
        ::testing::internal::CaptureStderr();
        const WindowEnding::Told told =
            ending.wait([] { return true; }, std::chrono::milliseconds(50));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "The window didn't close within 50 ms of being asked to; the program ends "
                  "without waiting for it\n");
        EXPECT_FALSE(told.by_window_thread);
        EXPECT_EQ(told.end.kind, WindowEnd::closed);
    }
}

} // namespace
