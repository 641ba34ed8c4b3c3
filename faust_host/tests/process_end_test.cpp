// A host that quits (exit, on a thread of its own) while scripts compile,
// without deleting the plug-in first: the process's end stops the compiles
// and waits for the work under way, and nothing of the plug-in runs on once
// the statics go.

#include "plugin_hooks.hpp"
#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "kel_testing/children.hpp"
#include "kel_testing/quitting.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/modules.hpp"
#include "rovivev/process_end.hpp"
#include "support/quitting_host.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::rooted_at;
using faust_host::testing::stub;
using faust_host::testing::TempFolder;
using kelplugin::testing::Leaked;
namespace fs = std::filesystem;
namespace quitting = kel_testing::quitting;

bool begun() {
    return rovivev::process_end::begun();
}

std::size_t compiles() {
    return kel_testing::children_named("kel_faust_compile").size();
}

// A scanner over the stand-in libfaust that the plug-in core's hooks lead
// to, never destroyed (as the product's), and a data folder whose modules
// folder holds scripts that compile until the process ends.
struct Scripts {
    TempFolder data, gates;
    Host* host;

    explicit Scripts(std::size_t at_once = 3)
        : host(new Host([] { return libfaust::Faust::load(rooted_at(stub().root.path())); },
                        [](std::string_view) { return std::nullopt; }, compiler::standard(),
                        at_once)) {
        if (!stub().faust)
            quitting::fail(2, "no stand-in libfaust");
        faust_host::testing::hook_up(*host);
        ::setenv("KELVANE_DATA_DIR", data.path().c_str(), 1);
    }
    void gated(const std::string& name) {
        data.write("modules/" + name + ".dsp", "declare name \"" + name + "\";\n" + in_mode(0) +
                                                   "// gate=" + (gates.path() / "never").string() +
                                                   "\n");
    }
};

// The worker scans while three scripts compile, and a hook holds it inside
// the scan until the process has begun to end and the thread that ends it
// waits: the compiles end, and the statics don't go while the worker works.
void quit_while_the_worker_scans() {
    static Scripts scripts;
    static std::atomic<bool> held{false}, at_work{false};
    kelplugin::module_hosts().faust_refresh = [](const fs::path& modules) {
        scripts.host->refresh(modules);
        if (held.exchange(true))
            return;
        at_work = true;
        quitting::hold_until_the_exit_waits(begun);
        at_work = false;
    };
    for (const char* name : {"A1", "A2", "A3"})
        scripts.gated(name);
    kelplugin::LOOKED = false; // the worker scans first
    const Leaked instance;
    quitting::check_at_teardown([instance] {
        if (at_work)
            quitting::fail(86, "torn down while the worker scans");
        if (compiles() != 0)
            quitting::fail(91, "a compile runs on after the end");
        kelplugin::testing::check_the_instance_after_the_end(instance);
    });
    instance.plugin->reset(*instance.params, 48000.0, 128);
    if (!kel_testing::wait_until([] { return held && compiles() == 3; }))
        quitting::fail(2, "the scan didn't hold while three scripts compiled");
    quitting::exit_from_another_thread();
}

TEST(ProcessEnd, AnExitStopsTheCompilesAndWaitsForTheWorkerInsideAScan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_the_worker_scans(), ::testing::ExitedWithCode(0), "");
}

// An offline block waits for the compile of its patch's script, which only
// the process's end stops; the wait doesn't heed the host's stop, so the
// compile's end is what wakes it: the block returns silent and builds nothing.
void quit_while_an_offline_block_waits_for_a_compile() {
    static Scripts scripts;
    static std::atomic<bool> waiting{false};
    kelplugin::module_hosts().faust_wait_kinds = [](const std::set<std::string>& kinds,
                                                    std::stop_token) {
        waiting = true;
        scripts.host->wait_for_kinds(kinds);
    };
    scripts.gated("Held");
    kelplugin::testing::play_an_offline_block("faust/Held", [] {
        if (compiles() != 0)
            quitting::fail(91, "a compile runs on after the end");
    });
    if (!kel_testing::wait_until([] { return waiting && compiles() == 1; }))
        quitting::fail(2, "the offline block never waited for the compile");
    quitting::exit_from_another_thread();
}

TEST(ProcessEnd, AnOfflineBlockWaitingForACompileEndsSilentAtAnExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_an_offline_block_waits_for_a_compile(), ::testing::ExitedWithCode(0),
                "");
}

// Eight compiles run and every core is busy as the host exits: all of the
// end, the compiles' too, fits within the end's deadline, and no thread is
// left at work.
void quit_while_compiles_run_on_a_busy_machine() {
    constexpr std::size_t running = 8;
    static Scripts scripts(running);
    for (std::size_t i = 0; i < running; ++i)
        scripts.gated("B" + std::to_string(i));
    kelplugin::LOOKED = false; // the worker scans first
    const Leaked instance;
    static std::atomic<std::chrono::steady_clock::time_point> exited{};
    quitting::check_at_teardown([] {
        if (std::chrono::steady_clock::now() - exited.load() >= rovivev::process_end::deadline)
            quitting::fail(92, "the end took longer than its deadline");
        if (compiles() != 0)
            quitting::fail(91, "a compile runs on after the end");
    });
    instance.plugin->reset(*instance.params, 48000.0, 128);
    if (!kel_testing::wait_until([] { return compiles() == running; }))
        quitting::fail(2, "the scripts didn't all compile at once");
    // Busy until the process is gone.
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        std::thread([] {
            std::atomic<unsigned> n{0};
            for (;;)
                n.fetch_add(1, std::memory_order_relaxed);
        }).detach();
    quitting::exit_from_another_thread([] { exited = std::chrono::steady_clock::now(); });
}

TEST(ProcessEnd, AnEndWithCompilesRunningOnABusyMachineFitsItsDeadline) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_compiles_run_on_a_busy_machine(), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr("still at work")));
}

} // namespace
