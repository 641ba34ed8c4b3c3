// How the program ends besides a plain close: a window that stopped by a
// fault, and a restart that cannot start the program's file. Both save the
// state, end with status 0 and say why in the log.
#include "kelplugin/standalone/app.hpp"
#include "kelplugin/standalone/restart.hpp"

#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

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

TEST_F(Ending, AWindowFaultSavesAndEndsWithStatusZero) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(shut_down({WindowEnd::fault, "a test fault"}, params), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "The window stopped by a fault: a test fault; the state is saved and the program "
              "ends\n");
    EXPECT_TRUE(fs::exists(state()));

    fs::remove(state());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(shut_down({WindowEnd::closed, ""}, params), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::exists(state()));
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
