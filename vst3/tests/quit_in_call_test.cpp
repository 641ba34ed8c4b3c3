// A host that quits (exit, on a thread of its own, the plug-in never deleted)
// while another of its threads is inside a call into the plug-in: handing it
// a state or asking for one. The process's end waits for the call, and
// the statics go only once it has returned. The host's own stream,
// which the plug-in reads or writes inside the call, holds the call until the
// thread that calls exit waits.
#include "raw_processing.hpp"

#include "kel_testing/quitting.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace kel_vst3_test;
namespace quitting = kel_testing::quitting;

std::atomic<bool> EXITING{false};  // the thread that quits is about to call exit
std::atomic<bool> HELD{false};     // the host's thread is held inside the call
std::atomic<bool> RETURNED{false}; // the call has returned
// Whether the hook has let the call go on.
std::function<bool()> RELEASED;

// The host's stream, which holds the thread that reads or writes it first
// until the thread that calls exit waits.
struct HeldStream final : MemoryStream {
    std::atomic<bool> released{false};
    void hold() {
        if (HELD.exchange(true))
            return;
        quitting::hold_until_the_exit_waits([] { return EXITING.load(); });
        released = true;
    }
    tresult PLUGIN_API read(void* buffer, int32 count, int32* done) override {
        hold();
        return MemoryStream::read(buffer, count, done);
    }
    tresult PLUGIN_API write(void* buffer, int32 count, int32* done) override {
        hold();
        return MemoryStream::write(buffer, count, done);
    }
};

struct QuitInCall : Direct {
    // The plug-in loads in the test's statement, after this: the check runs
    // once the plug-in's own statics have gone.
    void SetUp() override {
        quitting::check_at_teardown([] {
            if (!quitting::QUITTING.load())
                return; // the test's own process, which never quit
            if (!RELEASED || !RELEASED())
                quitting::fail(86, "torn down while a host's call was inside the plug-in");
            if (!kel_testing::wait_until([] { return RETURNED.load(); }))
                quitting::fail(90, "the held call never returned");
        });
    }

    // Calls `call` on a thread of the host named `name`, and once the hook
    // holds it there, exit on another.
    [[noreturn]] void quit_during(const char* name, std::function<tresult()> call) {
        std::thread([name, call = std::move(call)] {
            ::pthread_setname_np(::pthread_self(), name);
            (void)call();
            RETURNED = true;
            for (;;)
                ::pause();
        }).detach();
        if (!kel_testing::wait_until([] { return HELD.load(); }))
            quitting::fail(2, "the call was never held");
        quitting::exit_from_another_thread([] { EXITING = true; });
    }

    void quit_in_set_state() {
        Direct::SetUp();
        // Never destroyed: the plug-in may still read it as the statics go.
        static auto& stream = *new HeldStream;
        MemoryStream saved;
        if (component->getState(&saved) != kResultOk)
            quitting::fail(2, "no state to hand back");
        stream.MemoryStream::write(saved.getData(), static_cast<int32>(saved.getSize()), nullptr);
        stream.seek(0, IBStream::kIBSeekSet, nullptr);
        RELEASED = [] { return stream.released.load(); };
        quit_during("kel-set-state", [c = component] { return c->setState(&stream); });
    }

    void quit_in_get_state() {
        Direct::SetUp();
        static auto& stream = *new HeldStream;
        RELEASED = [] { return stream.released.load(); };
        quit_during("kel-get-state", [c = component] { return c->getState(&stream); });
    }
};

TEST_F(QuitInCall, TheEndWaitsForAHostsCallUnderWay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_in_set_state(), ::testing::ExitedWithCode(0), "") << "setState";
    EXPECT_EXIT(quit_in_get_state(), ::testing::ExitedWithCode(0), "") << "getState";
}

} // namespace
