// A host that quits (exit, on a thread of its own, the plug-in never deleted)
// while another of its threads is inside a call into the plug-in: activating
// it, handing it a state or asking for one. The process's end waits for the
// call, and the statics go only once it has returned. A hook holds the call
// until the thread that calls exit waits: the host's own stream, which the
// plug-in reads or writes inside the call, or a stand-in libfaust that holds
// the thread making a script's instance as the plug-in builds its engine.
#include "raw_processing.hpp"

#include "kel_testing/quitting.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace kel_vst3_test;
namespace quitting = kel_testing::quitting;
namespace fs = std::filesystem;

std::atomic<bool> EXITING{false};  // the thread that quits is about to call exit
std::atomic<bool> HELD{false};     // the host's thread is held inside the call
std::atomic<bool> RETURNED{false}; // the call has returned
// Whether the hook has let the call go on.
std::function<bool()> RELEASED;
// What the thread that quits does first.
std::function<void()> FIRST;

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
    [[noreturn]] void quit_during(const char* name, std::function<tresult()> call,
                                  const std::function<bool()>& held) {
        std::thread([name, call = std::move(call)] {
            ::pthread_setname_np(::pthread_self(), name);
            (void)call();
            RETURNED = true;
            for (;;)
                ::pause();
        }).detach();
        if (!kel_testing::wait_until(held))
            quitting::fail(2, "the call was never held");
        quitting::exit_from_another_thread([] {
            if (FIRST)
                FIRST();
            EXITING = true;
        });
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
        quit_during(
            "kel-set-state", [c = component] { return c->setState(&stream); },
            [] { return HELD.load(); });
    }

    void quit_in_get_state() {
        Direct::SetUp();
        static auto& stream = *new HeldStream;
        RELEASED = [] { return stream.released.load(); };
        quit_during(
            "kel-get-state", [c = component] { return c->getState(&stream); },
            [] { return HELD.load(); });
    }

    // The engine the plug-in builds as it is activated makes an instance of
    // a script that the stand-in libfaust holds on the activating thread.
    void quit_in_set_active(const char* stub) {
        const fs::path dir =
            fs::temp_directory_path() / ("kel_quit_active_" + std::to_string(::getpid()));
        fs::create_directories(dir / "faust" / "bin");
        fs::create_directories(dir / "faust" / "lib");
        fs::create_directories(dir / "data" / "modules");
        fs::copy_file(stub, dir / "faust" / "lib" / "libfaust.so.2");
        std::ofstream(dir / "data" / "modules" / "Held.dsp") << "process = _; // stub mode 22\n";
        ::setenv("KELVANE_DATA_DIR", (dir / "data").c_str(), 1);
        ::setenv("FAUST", (dir / "faust" / "bin" / "faust").c_str(), 1);
        ::setenv("STUB_HELD", (dir / "held").c_str(), 1);
        ::setenv("STUB_HOLD_THREAD", "kel-set-active", 1);
        Direct::SetUp();

        activate_buses(*component, [](BusDirection, int32, const BusInfo& info) {
            return (info.flags & BusInfo::kDefaultActive) != 0;
        });
        FUnknownPtr<IAudioProcessor> audio(component);
        if (!audio)
            quitting::fail(2, "no audio processor");
        start(*component, *audio, kOffline, 256);
        const std::string patch =
            R"({"name":"Held","modules":[{"kind":"faust/Held","id":1,"area":"fx"}],"cables":[]})";
        if (!give_session(*component, record_of(patch, "/p/Held.json")))
            quitting::fail(2, "the session wasn't taken");
        // The first offline block plays once the script has compiled.
        Block block(1, 1, 256, kOffline);
        (void)audio->process(block.data);
        audio->setProcessing(false);
        component->setActive(false);

        void* lib =
            ::dlopen((dir / "faust" / "lib" / "libfaust.so.2").c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto* held = lib ? static_cast<std::atomic_int*>(::dlsym(lib, "stub_held")) : nullptr;
        auto* leaver = lib ? static_cast<std::atomic_int*>(::dlsym(lib, "stub_leaver")) : nullptr;
        if (held == nullptr || leaver == nullptr)
            quitting::fail(2, "the script's library isn't loaded");
        RELEASED = [held] { return held->load() == 0; };
        // The stand-in hears which thread calls exit.
        FIRST = [leaver] { leaver->store(static_cast<int>(::syscall(SYS_gettid))); };
        quit_during(
            "kel-set-active", [c = component] { return c->setActive(true); },
            [dir] { return fs::exists(dir / "held"); });
    }
};

TEST_F(QuitInCall, TheEndWaitsForAHostsCallUnderWay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_in_set_state(), ::testing::ExitedWithCode(0), "") << "setState";
    EXPECT_EXIT(quit_in_get_state(), ::testing::ExitedWithCode(0), "") << "getState";
#ifdef FAUST_STUB
    EXPECT_EXIT(quit_in_set_active(FAUST_STUB), ::testing::ExitedWithCode(0), "") << "setActive";
#else
    GTEST_SKIP() << "no stand-in libfaust in this build: setActive untried";
#endif
}

} // namespace
