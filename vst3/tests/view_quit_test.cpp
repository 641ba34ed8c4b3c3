// A host that quits (exit, the plug-in never deleted) with the plug-in's
// editor open, and releases the editor's view as it goes: from an exit
// handler that runs once the process's end has begun, on its GUI thread once
// another thread's exit has begun, or on its GUI thread while another thread
// exits. The view's last release is a piece of work of the process's end as
// every host call is: one that comes once the end has begun touches nothing
// (the editor stays, its window with it), and the end waits for one under
// way. So does it for a frame of the framework's GL thread under way as the
// host exits with the editor drawing. Each case is a raw host of the bundle
// in a process of its own, with a run loop on its GUI thread and its window
// on the test's X display; the process must end with status 0 within the
// end's deadline.
#include "direct_host.hpp"

#include "kel_testing/quitting.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "kel_testing/x_screen.hpp"
#include "kel_testing/x_windows.hpp"
#include "rovivev/process_end.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using namespace kel_vst3_test;
namespace quitting = kel_testing::quitting;
using clock_type = std::chrono::steady_clock;

// Names the case a process of this program runs as a host, when it is one.
constexpr const char* case_variable = "KEL_VIEW_QUIT_CASE";
// What the host prints as it calls exit: the time then, in nanoseconds of the
// steady clock, which every process of the machine shares.
constexpr const char* exit_mark = "kel-exit-at ";

// The host's frame of the view, with the run loop of its GUI thread: the
// framework's descriptors, served where the thread turns the loop.
class RunLoopFrame final : public IPlugFrame, public Linux::IRunLoop {
public:
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultTrue; }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override {
        if (handler == nullptr)
            return kInvalidArgument;
        handlers_.emplace_back(fd, handler);
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        std::erase_if(handlers_, [handler](const auto& h) { return h.second == handler; });
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override {
        return kNotImplemented;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kNotImplemented; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        using FUnknownPrivate::iidEqual;
        if (iidEqual(iid, IPlugFrame::iid) || iidEqual(iid, FUnknown::iid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (iidEqual(iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*>(this);
        else
            *obj = nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    // The host owns the frame: counting references does nothing.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // One turn of the loop: waits up to `ms` for the descriptors, and hands
    // each that is ready to its handler.
    void turn(int ms) {
        const auto handlers = handlers_;
        std::vector<pollfd> fds;
        for (const auto& [fd, handler] : handlers)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), ms) <= 0)
            return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            // A handler before may have taken this one away.
            if (std::find(handlers_.begin(), handlers_.end(), handlers[i]) != handlers_.end())
                handlers[i].second->onFDIsSet(handlers[i].first);
        }
    }

private:
    std::vector<std::pair<int, Linux::IEventHandler*>> handlers_;
};

// The host of one case: the plug-in loaded, its editor's view open in a
// window of the host's on the GUI thread (the process's main thread).
struct ViewHost : Direct {
    void TestBody() override {}

    // Opens the view and runs the loop until the editor shows its panel fill.
    void open_view() {
        Direct::SetUp();
        if (component == nullptr || controller == nullptr)
            quitting::fail(2, "the plug-in didn't load");
        display = ::XOpenDisplay(nullptr);
        if (display == nullptr)
            quitting::fail(2, "no X display");
        view = controller->createView(ViewType::kEditor);
        ViewRect size{};
        if (view == nullptr || view->getSize(&size) != kResultOk)
            quitting::fail(2, "no editor");
        width = size.getWidth();
        height = size.getHeight();
        window = ::XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                       static_cast<unsigned>(width), static_cast<unsigned>(height),
                                       0, 0, 0);
        ::XMapWindow(display, window);
        ::XSync(display, False);
        view->setFrame(&frame);
        if (view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID) !=
            kResultOk)
            quitting::fail(2, "the view wasn't attached");
        if (!turn_until([this] { return editor_there() && shows_panel_fill(); }))
            quitting::fail(2, "the editor never showed");
    }

    // Turns the loop until `done` holds or the shared deadline passes.
    template <class Done> bool turn_until(Done&& done) {
        return kel_testing::wait_until(std::forward<Done>(done), [this] { frame.turn(5); });
    }

    // Whether the editor's window is still in the host's.
    bool editor_there() const { return !kel_testing::child_windows(window).empty(); }

    // Whether the editor, at the screen's top-left, shows its panel fill where
    // its play view has nothing.
    bool shows_panel_fill() const {
        const auto shot =
            kel_testing::capture_screen(std::min(600, width / 2), std::min(450, height / 2), 1, 1);
        return shot.rgb.size() == 3 && std::abs(int(shot.rgb[0]) - 0x18) <= 8;
    }

    RunLoopFrame frame;
    ::Display* display = nullptr;
    ::Window window = 0;
    int width = 0;
    int height = 0;
    IPlugView* view = nullptr; // the host's one reference
};

// Never destroyed: the exit handlers use it after the statics have gone.
ViewHost& host() {
    static ViewHost& made = *new ViewHost;
    return made;
}

std::atomic<bool> HELD{false};     // a host's call, or a frame, is held inside the plug-in
std::atomic<bool> LET_GO{false};   // the held call may go on
std::atomic<bool> CALLING{false};  // the GUI thread is about to release the view
std::atomic<bool> RETURNED{false}; // the view's release has returned
std::atomic<pid_t> GUI_THREAD{0};

pid_t this_thread_id() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Prints the time and calls exit.
[[noreturn]] void exit_now() {
    std::printf("%s%lld\n", exit_mark,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           clock_type::now().time_since_epoch())
                                           .count()));
    std::fflush(stdout);
    std::exit(0);
}

// Calls exit on a thread of the host's own, which `quitting::EXITER` names.
void exit_on_another_thread() {
    std::thread([] {
        quitting::EXITER = this_thread_id();
        exit_now();
    }).detach();
}

// The system call the thread waits in now; -1 when it runs or isn't there.
long system_call(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return tid != 0 && (in >> number) ? number : -1;
}

// Whether the system call is a wait for the X server's answer.
bool waits_for_the_server(long number) {
    return number == SYS_poll || number == SYS_ppoll || number == SYS_recvmsg ||
           number == SYS_recvfrom || number == SYS_read || number == SYS_readv;
}

// Whether the thread waits in the system: on a lock or a condition, or on
// the X server's answer.
bool waits_in_system(pid_t tid) {
    const long number = system_call(tid);
    return number == SYS_futex || waits_for_the_server(number);
}

// Whether the framework's GL thread (named "OpenGL Renderer", as are the
// threads the GL driver starts from it, which never talk to the server)
// waits for the X server's answer, inside a frame.
bool a_frame_waits_for_the_server() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "OpenGL Renderer" &&
            waits_for_the_server(system_call(std::stoi(task.path().filename().string()))))
            return true;
    }
    return false;
}

// Whether the thread that called exit waits, and still does a while later:
// the end's wait for a piece of work under way, not a lock taken in passing.
bool the_exit_keeps_waiting() {
    for (int i = 0; i < 10; ++i) {
        if (!quitting::exiter_waits())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The host's stream, which holds the thread that writes it until `LET_GO`.
struct HeldStream final : MemoryStream {
    tresult PLUGIN_API write(void* buffer, int32 count, int32* done) override {
        if (!HELD.exchange(true) && !kel_testing::wait_until([] { return LET_GO.load(); }))
            quitting::fail(3, "the held call was never let go");
        return MemoryStream::write(buffer, count, done);
    }
};

// The host's exit handler releases the open view: it runs once the
// process's end has begun and the plug-in's statics are gone (it was
// registered before the plug-in loaded). The release touches nothing.
void release_from_the_exit_handler() {
    std::atexit([] {
        host().view->release();
        if (!host().editor_there())
            quitting::fail(86, "the view's release after the end tore the editor down");
    });
    host().open_view();
    exit_now(); // on the GUI thread, as a host's main thread quits
}

// The GUI thread takes the view out and releases it once another thread's
// exit has begun: the end waits for a host's call held inside the plug-in
// (a state being written to the host's stream) meanwhile. Neither touches
// anything, and the GUI thread goes on at once.
void release_once_the_end_has_begun() {
    host().open_view();
    std::thread([] {
        // Never destroyed: the plug-in may still write it as the statics go.
        static auto& stream = *new HeldStream;
        (void)host().component->getState(&stream);
        for (;;)
            ::pause();
    }).detach();
    if (!kel_testing::wait_until([] { return HELD.load(); }))
        quitting::fail(2, "the host's call was never held");
    exit_on_another_thread();
    if (!kel_testing::wait_until(quitting::exiter_waits))
        quitting::fail(3, "the thread that called exit never waited");
    (void)host().view->removed();
    host().view->release();
    if (!host().editor_there())
        quitting::fail(86, "the view's release after the end tore the editor down");
    LET_GO = true;
    for (;;)
        ::pause();
}

// The GUI thread releases the open view (the editor in its window) while
// another thread exits: the release is held under way, its requests to the X
// server waiting behind a grab of the server by another client, until the
// thread that calls exit waits (and keeps waiting). The end waits for the
// release, which ends before the statics go.
void release_under_way_as_another_thread_exits() {
    quitting::check_at_teardown([] {
        if (!RETURNED)
            quitting::fail(86, "torn down while the view's release was under way");
    });
    host().open_view();
    // The loop stands still from here, so no frame is asked for: the GL
    // thread ends the frame it may be drawing before the server is grabbed.
    // (Not needed where the end waits for the release; where it doesn't, no
    // frame held by the grab then makes the exit wait in its stead.)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GUI_THREAD = this_thread_id();
    std::thread([] {
        ::Display* grabber = ::XOpenDisplay(nullptr);
        if (grabber == nullptr)
            quitting::fail(2, "no X display");
        ::XGrabServer(grabber);
        ::XSync(grabber, False);
        CALLING = true;
        if (!kel_testing::wait_until([] { return waits_in_system(GUI_THREAD.load()); }))
            quitting::fail(2, "the release never waited for the server");
        exit_on_another_thread();
        if (!kel_testing::wait_until(the_exit_keeps_waiting))
            quitting::fail(3, "the thread that called exit never waited");
        ::XUngrabServer(grabber);
        ::XSync(grabber, False);
        for (;;)
            ::pause();
    }).detach();
    if (!kel_testing::wait_until([] { return CALLING.load(); }))
        quitting::fail(2, "the server was never grabbed");
    host().view->release();
    RETURNED = true;
    for (;;)
        ::pause();
}

// The GUI thread keeps the editor drawing (it turns a parameter again and
// again, which the editor shows) while another thread exits: a frame of the
// GL thread is held under way, its requests to the X server waiting behind a
// grab of the server by another client, until the thread that calls exit
// waits (and keeps waiting). The end waits for the frame, the context let go
// at its end included, so that the GL library's clean-up after the end
// meets no frame half done (a swap holding the X connection while the
// clean-up holds the library's lock and waits for that connection).
void frame_under_way_as_another_thread_exits() {
    host().open_view();
    std::thread([] {
        ::Display* grabber = ::XOpenDisplay(nullptr);
        if (grabber == nullptr)
            quitting::fail(2, "no X display");
        ::XGrabServer(grabber);
        ::XSync(grabber, False);
        if (!kel_testing::wait_until(a_frame_waits_for_the_server))
            quitting::fail(2, "no frame waited for the server");
        HELD = true;
        exit_on_another_thread();
        if (!kel_testing::wait_until(the_exit_keeps_waiting))
            quitting::fail(3, "the thread that called exit never waited");
        ::XUngrabServer(grabber);
        ::XSync(grabber, False);
        for (;;)
            ::pause();
    }).detach();
    IEditController& controller = *host().controller;
    const int32 count = std::max(1, controller.getParameterCount());
    for (int32 turn = 0; !HELD; ++turn) {
        ParameterInfo info{};
        if (controller.getParameterInfo(turn % count, info) == kResultOk)
            (void)controller.setParamNormalized(info.id, turn % 2 == 0 ? 0.25 : 0.75);
        host().frame.turn(5);
    }
    // Once a frame is held the GUI thread waits: its calls (the run loop's
    // handlers among them), refused once the end has begun, would wake the
    // end's wait again and again, and the thread that calls exit would seldom
    // be seen waiting.
    for (;;)
        ::pause();
}

// Runs the case this process is a host for, when it is one; never returns
// then.
void run_as_host() {
    const char* which = std::getenv(case_variable);
    if (which == nullptr)
        return;
    quitting::QUITTING = true;
    const std::string name = which;
    if (name == "exit_handler")
        release_from_the_exit_handler();
    else if (name == "after_begun")
        release_once_the_end_has_begun();
    else if (name == "under_way")
        release_under_way_as_another_thread_exits();
    else if (name == "frame_under_way")
        frame_under_way_as_another_thread_exits();
    quitting::fail(2, "no such case");
}

// How a host's process of this program ended: its wait status (none when it
// never ended), what it printed, and how long its exit took.
struct HostRun {
    std::optional<int> status;
    std::string output;
    std::optional<clock_type::duration> exit_took;
};

std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

HostRun run_host(const std::string& which) {
    kel_test::TempDir data;
    std::vector<std::string> entries{std::string(case_variable) + "=" + which,
                                     "KELVANE_DATA_DIR=" + data.path().string(),
                                     // Nothing answers there: the update check stays here.
                                     "KELVANE_STORE_URL=http://127.0.0.1:9"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("KELVANE_DATA_DIR=", 0) != 0 && entry.rfind("KELVANE_STORE_URL=", 0) != 0)
            entries.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string self = "/proc/self/exe";
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<char*> argv{self.data(), filter.data(), nullptr};
    const auto output = data.path() / "output.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return {std::nullopt, "the host didn't start", std::nullopt};
    HostRun run;
    run.status = kel_testing::wait_for_exit(pid);
    const auto ended = clock_type::now();
    run.output = read_file(output);
    if (const auto at = run.output.find(exit_mark); at != std::string::npos) {
        const long long exited = std::atoll(run.output.c_str() + at + std::strlen(exit_mark));
        run.exit_took = ended - clock_type::time_point(std::chrono::nanoseconds(exited));
    }
    return run;
}

// The host ended with status 0, within the end's deadline of its exit, and
// the end never gave up waiting.
void expect_clean_end(const HostRun& run) {
    ASSERT_TRUE(run.status) << "the host never ended\n" << run.output;
    EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0)
        << (WIFSIGNALED(*run.status) ? "signal " + std::to_string(WTERMSIG(*run.status))
                                     : "status " + std::to_string(WEXITSTATUS(*run.status)))
        << "\n"
        << run.output;
    ASSERT_TRUE(run.exit_took) << "the host never called exit\n" << run.output;
    EXPECT_LT(*run.exit_took, rovivev::process_end::deadline) << run.output;
    EXPECT_THAT(run.output, ::testing::Not(::testing::HasSubstr("still at work")));
}

struct ViewQuit : ::testing::Test {
    void SetUp() override {
        run_as_host();
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
    }
};

TEST_F(ViewQuit, AnOpenViewReleasedFromTheHostsExitHandlerStays) {
    expect_clean_end(run_host("exit_handler"));
}

TEST_F(ViewQuit, AViewReleasedOnceAnotherThreadsExitHasBegunStays) {
    expect_clean_end(run_host("after_begun"));
}

TEST_F(ViewQuit, TheEndWaitsForAViewsReleaseUnderWay) {
    expect_clean_end(run_host("under_way"));
}

TEST_F(ViewQuit, TheEndWaitsForAFrameOfTheGLThreadUnderWay) {
    expect_clean_end(run_host("frame_under_way"));
}

} // namespace
