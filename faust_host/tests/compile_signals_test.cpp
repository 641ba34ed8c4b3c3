// The compile program runs in a session of its own: a Ctrl+C or a closed
// terminal (signals to the program's process group) and a host that ends its
// process group reach the program, never its compiles. A compile ended from
// outside all the same isn't held against its script; one whose compiler
// crashed is.

#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/compile_process.hpp"

#include "kel_testing/children.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <future>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::stub;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

TEST(CompileSignals, OnlyTheCompilersOwnEndIsHeldAgainstTheScript) {
    ASSERT_TRUE(stub().faust);
    const std::string outside = "the compile was ended from outside (signal ";
    struct Case {
        int signal;
        std::string text;
        bool remembered;
    };
    const std::vector<Case> cases = {
        {SIGINT, outside + "SIGINT); it is tried again at the next start", false},
        {SIGHUP, outside + "SIGHUP); it is tried again at the next start", false},
        {SIGTERM, outside + "SIGTERM); it is tried again at the next start", false},
        {SIGQUIT, outside + "SIGQUIT); it is tried again at the next start", false},
        {SIGSEGV, "the Faust compiler stopped (signal SIGSEGV)", true},
        {SIGABRT, "the Faust compiler stopped (signal SIGABRT)", true},
    };
    const compiler::Options how = compiler::standard();
    const std::atomic<bool> never{false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        // The compile waits at a gate that never opens, once it has begun.
        TempFolder gates;
        const fs::path gate = gates.path() / "never";
        auto running = std::async(std::launch::async, [&] {
            const compiler::Request request{stub().faust->path(), stub().faust->include(),
                                            stub().root.path(), "S",
                                            in_mode(0) + "// gate=" + gate.string() + "\n"};
            return compiler::run(request, how, never);
        });
        std::vector<pid_t> compiles;
        ASSERT_TRUE(kel_testing::wait_until([&] {
            compiles = kel_testing::children_named("kel_faust_compile");
            return compiles.size() == 1 && fs::exists(gate.string() + ".compiles");
        }));
        // A session and a process group of its own, away from the test's.
        EXPECT_EQ(::getsid(compiles[0]), compiles[0]);
        EXPECT_EQ(::getpgid(compiles[0]), compiles[0]);
        EXPECT_NE(::getsid(compiles[0]), ::getsid(0));
        ::kill(compiles[0], c.signal);
        auto ended = running.get();
        ASSERT_FALSE(ended);
        EXPECT_EQ(ended.error().text, c.text);
        EXPECT_EQ(ended.error().remember, c.remembered);
        EXPECT_FALSE(ended.error().cancelled);
    }
}

} // namespace
