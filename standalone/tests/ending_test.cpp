// How the program ends besides a plain close: a window that stopped by a
// fault, a signal, and a restart that cannot start the program's file. Each
// saves the state, ends with status 0 and says why in the log.
#include "kelplugin/standalone/app.hpp"
#include "kelplugin/standalone/restart.hpp"

#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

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

} // namespace
