// A host that quits (exit, on a thread of its own) while the plug-in works,
// without deleting it first: the process's end waits for the work under way,
// nothing of the plug-in runs on once the statics go, and blocks the host
// still asks for are silent.

#include "kel_testing/fake_server.hpp"
#include "kel_testing/quitting.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/http.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "rovivev/process_end.hpp"
#include "support/quitting_host.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace kelplugin {
namespace {

namespace quitting = kel_testing::quitting;
using testing::HookedKit;
using testing::Leaked;

bool begun() {
    return rovivev::process_end::begun();
}

// A data folder of the test's own for the rest of the process.
void data_folder() {
    static const kel_test::TempDir data;
    ::setenv("KELVANE_DATA_DIR", data.path().c_str(), 1);
}

// The worker's first build holds it inside the rebuild until the process has
// begun to end and the thread that ends it waits; the statics must not go
// while it is there.
void quit_while_the_worker_rebuilds() {
    static std::atomic<bool> held{false}, at_work{false};
    static HookedKit kit;
    kit.before = [] {
        if (held.exchange(true))
            return;
        at_work = true;
        quitting::hold_until_the_exit_waits(begun);
        at_work = false;
    };
    set_engine_kit(&kit);
    data_folder();
    LOOKED = false; // the first reset leaves the first build to the worker
    const Leaked instance;
    quitting::check_at_teardown([instance] {
        if (at_work)
            quitting::fail(86, "torn down while the worker rebuilds");
        testing::check_the_instance_after_the_end(instance);
    });
    instance.plugin->reset(*instance.params, 48000.0, 64);
    if (!kel_testing::wait_until([] { return held.load(); }))
        quitting::fail(2, "the worker never built");
    quitting::exit_from_another_thread();
}

TEST(ProcessEnd, AnExitWaitsForTheWorkerInsideARebuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_the_worker_rebuilds(), ::testing::ExitedWithCode(0), "");
}

// An offline block waits for the session's script, whose compile ends as the
// process ends (as the Faust host's compiles do, whatever the host's stop
// says): the block returns silent and builds nothing.
void quit_while_an_offline_block_waits() {
    static std::atomic<bool> waiting{false};
    data_folder();
    module_hosts().faust_wait_kinds = [](const std::set<std::string>&, std::stop_token) {
        waiting = true;
        std::mutex lock;
        std::condition_variable_any compiled;
        std::unique_lock hold(lock);
        compiled.wait(hold, rovivev::process_end::stop_token(), [] { return false; });
    };
    testing::play_an_offline_block("faust/Gain", nullptr);
    if (!kel_testing::wait_until([] { return waiting.load(); }))
        quitting::fail(2, "the offline block never waited for the script");
    quitting::exit_from_another_thread();
}

TEST(ProcessEnd, AnOfflineBlockWaitingForACompileEndsSilentAtAnExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_an_offline_block_waits(), ::testing::ExitedWithCode(0), "");
}

// A thread of ours in a transfer that the server never answers: as the
// process ends the thread stands still inside the transfer (the end doesn't
// wait for the transfer's own deadline), where it is then found waiting.
void quit_while_a_transfer_waits() {
    static auto* const server = new kel_test::FakeServer; // never answers, never goes
    server->on("/stalled", kel_test::Answer::stalled());
    static std::atomic<pid_t> sender{0};
    quitting::check_at_teardown([] {
        // The thread gives its work back just before it waits: it may be on
        // its way there still.
        const auto stands_still = [] {
            std::ifstream in("/proc/self/task/" + std::to_string(sender.load()) + "/syscall");
            long number = -1;
            return (in >> number) && number == SYS_futex;
        };
        if (!kel_testing::wait_until(stands_still))
            quitting::fail(93, "the thread in the transfer didn't stand still");
    });
    rovivev::process_end::start_detached([] {
        sender = static_cast<pid_t>(::syscall(SYS_gettid));
        auto client = http::Client::make(http::user_agent,
                                         {std::chrono::seconds(60), std::chrono::seconds(60)});
        if (client)
            (void)client->send({"GET", server->url() + "/stalled", {}, {}});
        quitting::fail(2, "the transfer ended");
    });
    if (!kel_testing::wait_until([] { return !server->requests("/stalled").empty(); }))
        quitting::fail(2, "the transfer never began");
    quitting::exit_from_another_thread();
}

TEST(ProcessEnd, ATransferUnderWayStandsStillAsTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_a_transfer_waits(), ::testing::ExitedWithCode(0), "");
}

// A thread of ours starts the TLS library (as the worker's first pass does,
// through the account's client), and a provider module that the library's
// configuration loads holds it inside that start until the process has begun
// to end and the thread that ends it waits. The library must still be whole
// then: its own exit handler, had it registered one, would have run first.
void quit_while_the_tls_library_starts() {
    static const kel_test::TempDir folder;
    const auto conf = folder.path() / "openssl.cnf";
    std::ofstream(conf) << "openssl_conf = start_section\n"
                           "[start_section]\nproviders = providers_section\n"
                           "[providers_section]\ndefault = default_section\nhold = hold_section\n"
                           "[default_section]\nactivate = 1\n"
                           "[hold_section]\nmodule = " KEL_TLS_HOLD "\nactivate = 1\n";
    ::setenv("OPENSSL_CONF", conf.c_str(), 1);
    // The library loads the module it is told to, this very one.
    void* const provider = ::dlopen(KEL_TLS_HOLD, RTLD_NOW);
    auto* const hook =
        provider ? static_cast<void (**)()>(::dlsym(provider, "kel_tls_hold_hook")) : nullptr;
    if (!hook)
        quitting::fail(2, "the provider module didn't load");
    static std::atomic<bool> held{false};
    *hook = [] {
        held = true;
        quitting::hold_until_the_exit_waits(begun);
        // The library answers so once its own exit handler has run.
        if (OPENSSL_init_crypto(0, nullptr) != 1)
            quitting::fail(86, "the TLS library was torn down while it started");
    };
    rovivev::process_end::start_detached([] {
        (void)http::start();
        rovivev::process_end::checkpoint();
        quitting::fail(2, "the thread went on after the end began");
    });
    if (!kel_testing::wait_until([] { return held.load(); }))
        quitting::fail(2, "the TLS library's start was never held");
    quitting::exit_from_another_thread();
}

TEST(ProcessEnd, AnExitWhileTheTlsLibraryStartsWaitsForTheStart) {
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    if (!curl->ssl_version || !std::string_view(curl->ssl_version).starts_with("OpenSSL/3"))
        GTEST_SKIP() << "curl here doesn't start OpenSSL 3";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_the_tls_library_starts(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kelplugin
