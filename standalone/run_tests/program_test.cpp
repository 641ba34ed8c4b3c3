// The real program under the test's X display, on ALSA PCMs from a test
// configuration: start-up, sound from a computer key, the watchdog, the
// window size kept across runs, and the refusals without a display or with a
// bad command line. The PCMs run unpaced, so each run stops as soon as it has
// its answer.
#include "kel_testing/stand_in_dialog.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>
// Xlib's macros after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* program = KEL_STANDALONE_PROGRAM;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using kel_testing::wait_until;

struct Launched {
    pid_t pid = -1;
    fs::path out, err;
};

// A window that went away between finding and using it is not a failure here.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

struct X {
    Display* d = (XSetErrorHandler(ignore_x_error), XOpenDisplay(nullptr));
    // The framework only looks these atoms up; without a window manager
    // nothing has made them yet, so they are made before the program starts.
    const Atom protocols = d ? XInternAtom(d, "WM_PROTOCOLS", False) : 0;
    const Atom delete_window = d ? XInternAtom(d, "WM_DELETE_WINDOW", False) : 0;
    ~X() {
        if (d != nullptr)
            XCloseDisplay(d);
    }

    std::optional<long> pid_of(Window w) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        const Atom net_pid = XInternAtom(d, "_NET_WM_PID", False);
        if (XGetWindowProperty(d, w, net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                               &data) != Success ||
            data == nullptr)
            return std::nullopt;
        long pid = n == 1 ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        return pid;
    }

    // WM_NAME whatever its text type.
    std::string name_of(Window w) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &n,
                               &after, &data) != Success ||
            data == nullptr)
            return {};
        std::string text(reinterpret_cast<char*>(data), n);
        XFree(data);
        return text;
    }

    // The top-level window titled "Kelvane Rivirav" of the process.
    std::optional<Window> find(pid_t pid) {
        Window root, parent, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n))
            return std::nullopt;
        std::optional<Window> found;
        for (unsigned int i = 0; i < n && !found; ++i) {
            if (name_of(kids[i]) == "Kelvane Rivirav" && pid_of(kids[i]) == pid)
                found = kids[i];
        }
        if (kids != nullptr)
            XFree(kids);
        return found;
    }

    std::optional<Window> wait_for(pid_t pid) {
        std::optional<Window> w;
        wait_until([&] { return (w = find(pid)).has_value(); });
        return w;
    }

    std::pair<int, int> size(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        return {a.width, a.height};
    }

    // What the window shows in a rectangle, 0xRRGGBB by rows; none when it
    // can't be read.
    std::vector<unsigned long> pixels(Window w, int x, int y, int width, int height) {
        XImage* image = XGetImage(d, w, x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        std::vector<unsigned long> out;
        out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                out.push_back(XGetPixel(image, i, j) & 0xffffff);
        XDestroyImage(image);
        return out;
    }

    void close(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(delete_window);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
};

struct Program : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("kel_run_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path data = dir / "data";
    fs::path log = dir / "log.txt";
    fs::path raw = dir / "out.raw";
    fs::path alsa = dir / "asound.conf";
    std::map<std::string, std::string> env;
    std::optional<Launched> running;
    // A process the test did not start itself (not its child).
    std::optional<pid_t> stray;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(data);
        std::ofstream(alsa)
            << "pcm.kel_sink { type null }\n"
               "pcm.kel_null { type null hint { show on description \"Kel Null Out\" } }\n"
               "pcm.kel_null_in { type null hint { show on description \"Kel Null In\" } }\n"
               "pcm.kel_file_raw { type file slave.pcm \"kel_sink\" file \""
            << raw.string()
            << "\" format \"raw\" }\n"
               "pcm.kel_file { type plug slave { pcm \"kel_file_raw\" format S16_LE "
               "channels 2 rate 48000 } hint { show on description \"Kel File Out\" } }\n";
        for (char** e = environ; *e != nullptr; ++e) {
            std::string s = *e;
            const auto eq = s.find('=');
            env[s.substr(0, eq)] = s.substr(eq + 1);
        }
        for (const char* name :
             {"KELVANE_TEST_STALL", "KELVANE_RESTART_WAIT_MS", "ALSA_CONFIG_PATH"})
            env.erase(name);
        env["KELVANE_DATA_DIR"] = data.string();
        env["KELVANE_LOG_FILE"] = log.string();
        // No service on the network is asked during these runs.
        env["KELVANE_STORE_URL"] = "http://127.0.0.1:9";
    }

    void TearDown() override {
        // Only while it is still this test's program: its number may be reused.
        if (stray && restarted(0) == stray)
            ::kill(*stray, SIGKILL);
        if (running && running->pid > 0) {
            ::kill(running->pid, SIGKILL);
            ::waitpid(running->pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    void use_output(const std::string& name) {
        env["ALSA_CONFIG_PATH"] = alsa.string();
        std::ofstream(data / "settings.json")
            << R"({"standalone":{"output":")" << name << R"(","input":null,"midi":"none"}})";
    }

    Launched start(std::vector<std::string> args = {}, const fs::path& file = program) {
        Launched r{-1, dir / "stdout.txt", dir / "stderr.txt"};
        std::vector<std::string> env_text;
        for (const auto& [k, v] : env)
            env_text.push_back(k + "=" + v);
        const std::string path = file.string();
        std::vector<char*> envp, argv{const_cast<char*>(path.c_str())};
        for (auto& s : env_text)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, r.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(posix_spawn(&r.pid, path.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        running = r;
        return r;
    }

    // Starts the program on the output; its window once it has logged its start.
    std::optional<Window> open_on(X& x, const std::string& output, Launched& r) {
        use_output(output);
        r = start();
        auto w = x.wait_for(r.pid);
        if (w && !wait_until([&] { return log_has("Started with"); }))
            w.reset();
        return w;
    }

    // The exit status, or -1 when the program did not end in time.
    int finish(std::chrono::milliseconds limit = kel_testing::wait_deadline) {
        int status = 0;
        const bool ended = wait_until(
            [&] { return ::waitpid(running->pid, &status, WNOHANG) == running->pid; }, limit);
        if (!ended)
            return -1;
        running.reset();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool log_has(const std::string& text) { return read_file(log).find(text) != std::string::npos; }

    // Clicks the gear until the settings card shows, 1040 by 480 points in the
    // middle of the window: most of that rectangle drawn anew, once the
    // window has drawn it at all (an unpainted window reads black). The card
    // then takes every click, so a repeated click does no harm. Whether it
    // shows.
    bool open_settings(X& x, Window w) {
        const auto [width, height] = x.size(w);
        const int left = (width - 1040) / 2, top = (height - 480) / 2;
        std::vector<unsigned long> before;
        if (!wait_until([&] {
                before = x.pixels(w, left, top, 1040, 480);
                const auto black = std::count(before.begin(), before.end(), 0ul);
                return !before.empty() && static_cast<std::size_t>(black) < before.size() / 10;
            }))
            return false;
        const auto shown = [&] {
            const auto now = x.pixels(w, left, top, 1040, 480);
            if (now.size() != before.size() || before.empty())
                return false;
            std::size_t changed = 0;
            for (std::size_t i = 0; i < now.size(); ++i)
                changed += now[i] != before[i];
            return changed > now.size() / 2;
        };
        return wait_until([&] {
            std::system(("xdotool mousemove --window " + std::to_string(w) + " " +
                         std::to_string(width - 27) + " 33 click 1")
                            .c_str());
            return wait_until(shown, 3s);
        });
    }

    // Opens the settings card and presses its Restart, left of its Close
    // button, until the program ends: its exit status, or -1 when it did not
    // end.
    int press_restart(X& x, Window w) {
        if (!open_settings(x, w))
            return -1;
        const auto [width, height] = x.size(w);
        const int card_right = (width + 1040) / 2 - 24;
        const int card_bottom = (height + 480) / 2 - 20;
        int status = -1;
        const auto end = Clock::now() + kel_testing::wait_deadline;
        while (status < 0 && Clock::now() < end) {
            std::system(("xdotool mousemove --window " + std::to_string(w) + " " +
                         std::to_string(card_right - 72 - 8 - 44) + " " +
                         std::to_string(card_bottom - 14) + " click 1")
                            .c_str());
            status = finish(3s);
        }
        return status;
    }

    // Another process of this program with this test's data folder: the one
    // a restart started.
    std::optional<pid_t> restarted(pid_t old) {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos || std::stol(name) == old)
                continue;
            const std::string environment = read_file(e.path() / "environ");
            if (environment.find("KELVANE_DATA_DIR=" + data.string() + '\0') != std::string::npos)
                return static_cast<pid_t>(std::stol(name));
        }
        return std::nullopt;
    }
};

// GTEST_SKIP only leaves the function it is written in, so the check stands in
// each test body rather than in a helper.
#define SKIP_WITHOUT_DISPLAY()                                                                     \
    if (std::getenv("DISPLAY") == nullptr)                                                         \
    GTEST_SKIP() << "no X display"

TEST_F(Program, WithoutADeviceItStillOpensAndSavesOnClose) {
    SKIP_WITHOUT_DISPLAY();
    env["ALSA_CONFIG_PATH"] = (dir / "none.conf").string(); // no devices at all
    std::ofstream(data / "settings.json") << R"({"standalone":{"midi":"none"}})";
    std::ofstream(dir / "none.conf") << "\n";
    X x;
    const Launched r = start();
    auto w = x.wait_for(r.pid);
    ASSERT_TRUE(w) << read_file(r.err);
    ASSERT_TRUE(wait_until([&] { return log_has("Started with"); }));
    EXPECT_TRUE(log_has("Started with Some(Started { output: None, input: None, midi: None, "
                        "problem: Some(\"Couldn't open the audio output: "))
        << read_file(log);
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    // Closing the window loses no GPU context.
    EXPECT_FALSE(log_has("context was lost")) << read_file(log);
    const std::string state = read_file(data / "standalone.json");
    EXPECT_TRUE(state.starts_with("{\"fields\":{")) << state;
    EXPECT_LT(state.find("\"params\":"), state.find("\"version\":"));
}

TEST_F(Program, AKeyPlaysIntoTheChosenOutput) {
    SKIP_WITHOUT_DISPLAY();
    X x;
    Launched r;
    const auto w = open_on(x, "Kel File Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    EXPECT_TRUE(log_has("Started with Some(Started { output: Some((\"Kel File Out\", "))
        << read_file(log);
    const std::string id = std::to_string(*w);
    // The key is played again until the note sounds: a loaded machine may
    // take a while to build the first engine. Only new samples are read.
    bool sounded = false;
    std::uintmax_t seen = 0;
    wait_until([&] {
        // A click gives the editor the keyboard.
        std::system(("xdotool mousemove --window " + id +
                     " 600 500 click 1 sleep 0.3 keydown a sleep 1 keyup a")
                        .c_str());
        std::ifstream in(raw, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(seen));
        char buf[1 << 16];
        while (!sounded && in.read(buf, sizeof buf).gcount() > 0) {
            const auto n = static_cast<std::size_t>(in.gcount());
            seen += n;
            for (std::size_t i = 0; i < n && !sounded; ++i)
                sounded = buf[i] != 0;
        }
        return sounded;
    });
    EXPECT_TRUE(sounded);
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// A note held while the focus moves to another window is let go: the key's
// release goes to that window, never to the program.
TEST_F(Program, ANoteHeldWhenTheFocusLeavesStops) {
    SKIP_WITHOUT_DISPLAY();
    X x;
    Launched r;
    const auto w = open_on(x, "Kel File Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    const std::string id = std::to_string(*w);
    // The newest quarter second of output, all zero.
    auto silent_now = [&] {
        std::ifstream in(raw, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        constexpr std::streamoff tail = 48000;
        if (size < tail)
            return true;
        in.seekg(size - tail);
        std::string bytes(static_cast<std::size_t>(tail), '\0');
        in.read(bytes.data(), tail);
        return bytes.find_first_not_of('\0') == std::string::npos;
    };
    // A click gives the editor the keyboard; the key is held until it sounds
    // (a loaded machine may take a while to build the first engine).
    bool sounding = false;
    const auto end = Clock::now() + kel_testing::wait_deadline;
    while (!sounding && Clock::now() < end) {
        std::system(
            ("xdotool keyup a mousemove --window " + id + " 600 500 click 1 sleep 0.3 keydown a")
                .c_str());
        sounding = wait_until([&] { return !silent_now(); }, 3s);
    }
    ASSERT_TRUE(sounding);

    const Window other = XCreateSimpleWindow(x.d, DefaultRootWindow(x.d), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(x.d, other);
    XSync(x.d, False);
    std::system(
        ("xdotool sleep 0.3 windowfocus " + std::to_string(other) + " sleep 0.5 keyup a").c_str());
    EXPECT_TRUE(wait_until(silent_now)) << "the note still sounds";
    XDestroyWindow(x.d, other);
    XSync(x.d, False);
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

TEST_F(Program, TheWatchdogWarnsOnlyWhenTheOutputStalls) {
    SKIP_WITHOUT_DISPLAY();
    use_output("Kel Null Out");
    X x;
    for (const bool stall : {true, false}) {
        fs::remove(log);
        if (stall)
            env["KELVANE_TEST_STALL"] = "";
        else
            env.erase("KELVANE_TEST_STALL");
        const Launched r = start();
        auto w = x.wait_for(r.pid);
        ASSERT_TRUE(w) << read_file(r.err);
        // Without the stall, nothing may be said for a few seconds.
        const bool warned =
            wait_until([&] { return log_has("Warning: The audio output isn't playing"); },
                       stall ? kel_testing::wait_deadline : 4s);
        EXPECT_EQ(warned, stall) << read_file(log);
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
    }
}

TEST_F(Program, TheSavedWindowSizeOpensAndSavesAgainUnchanged) {
    SKIP_WITHOUT_DISPLAY();
    std::ofstream(data / "standalone.json")
        << R"({"fields":{"editor-state":"{\"size\":[1600,900]}","patch":"null","play":"null"},"params":{},"version":"1.2.0"})";
    X x;
    std::string first;
    for (int run = 0; run < 2; ++run) {
        const Launched r = start();
        auto w = x.wait_for(r.pid);
        ASSERT_TRUE(w) << read_file(r.err);
        EXPECT_TRUE(wait_until([&] {
            return x.size(*w) == std::pair{1600, 900};
        })) << x.size(*w).first
            << "x" << x.size(*w).second;
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        if (run == 0)
            first = read_file(data / "standalone.json");
    }
    EXPECT_NE(first.find(R"(\"size\":[1600,900])"), std::string::npos) << first;
    EXPECT_EQ(read_file(data / "standalone.json"), first);
}

TEST_F(Program, RestartStartsTheProgramAgainWithTheWaitAndEnds) {
    SKIP_WITHOUT_DISPLAY();
    X x;
    Launched r;
    const auto w = open_on(x, "Kel Null Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    EXPECT_EQ(press_restart(x, *w), 0) << read_file(r.err);
    EXPECT_TRUE(fs::exists(data / "standalone.json"));

    // The new process inherited the old one's streams, which are files here,
    // never the test's own.
    std::optional<pid_t> again;
    ASSERT_TRUE(wait_until([&] { return (again = restarted(r.pid)).has_value(); }))
        << read_file(r.err);
    stray = again;
    const std::string environment = read_file("/proc/" + std::to_string(*again) + "/environ");
    EXPECT_NE(environment.find(std::string("KELVANE_RESTART_WAIT_MS=600") + '\0'),
              std::string::npos);
    auto second = x.wait_for(*again);
    ASSERT_TRUE(second) << read_file(r.err);
    x.close(*second);
    // Not the test's child: it is gone, or a zombie nobody has reaped yet.
    EXPECT_TRUE(wait_until([&] {
        const std::string stat = read_file("/proc/" + std::to_string(*again) + "/stat");
        const auto paren = stat.rfind(')');
        return stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z");
    })) << read_file(r.err);
}

// The program's file was removed (or replaced) since it started: a restart
// cannot start it, so it saves the state, says why and ends with status 0.
TEST_F(Program, ARestartThatCannotStartItsFileSavesAndEnds) {
    SKIP_WITHOUT_DISPLAY();
    // A name of its own for the program, removed once it runs.
    const fs::path file = dir / "kelvane_rizivav";
    std::error_code linked;
    fs::create_hard_link(program, file, linked);
    if (linked)
        fs::copy_file(program, file);
    use_output("Kel Null Out");
    X x;
    const Launched r = start({}, file);
    const auto w = x.wait_for(r.pid);
    ASSERT_TRUE(w) << read_file(r.err);
    ASSERT_TRUE(kel_testing::wait_until([&] { return log_has("Started with"); })) << read_file(log);
    fs::remove(file);
    EXPECT_EQ(press_restart(x, *w), 0) << read_file(r.err) << read_file(log);
    EXPECT_TRUE(log_has("Warning: Couldn't restart " + file.string() +
                        " (deleted): No such file or directory; the state is saved and the "
                        "program ends"))
        << read_file(log);
    EXPECT_TRUE(fs::exists(data / "standalone.json"));
    EXPECT_FALSE(restarted(r.pid));
}

// A file dialog open when the program ends, by SIGTERM or by closing its
// window, ends with it: the patch browser's "Load a patch" and the settings
// card's modules folder.
TEST_F(Program, AnOpenDialogEndsWithTheProgram) {
    SKIP_WITHOUT_DISPLAY();
    const fs::path bin = dir / "bin";
    env["PATH"] = bin.string() + ":" + env["PATH"];
    X x;
    for (const bool by_signal : {true, false}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "window closed");
        fs::remove(log);
        const kel_testing::StandInDialog waiting{dir / (by_signal ? "signal" : "close")};
        waiting.install(bin, "zenity");
        Launched r;
        const auto w = open_on(x, "Kel Null Out", r);
        ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
        const auto [width, height] = x.size(*w);
        const std::string id = std::to_string(*w);
        // The load icon sits 19 points left of the patch well's right end; the
        // modules folder's "Choose…" in the settings card's right column. A
        // click while the dialog is being asked for does nothing more.
        const int well = std::min(width - 854, 420);
        const std::string load = std::to_string((width + 50 + well) / 2 - 19) + " 33";
        const std::string choose = std::to_string((width + 1040) / 2 - 24 - 42) + " " +
                                   std::to_string((height - 480) / 2 + 46 + 22 + 14);
        if (!by_signal) {
            ASSERT_TRUE(open_settings(x, *w)) << "the settings card never showed";
        }
        ASSERT_TRUE(kel_testing::wait_until([&] {
            std::system(("xdotool mousemove --window " + id + " " + (by_signal ? load : choose) +
                         " click 1")
                            .c_str());
            return kel_testing::wait_until([&] { return waiting.dialog().has_value(); }, 2000ms);
        })) << read_file(log);
        const pid_t dialog = *waiting.dialog();
        const pid_t helper = *waiting.helper();
        if (by_signal)
            ::kill(r.pid, SIGTERM);
        else
            x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        EXPECT_TRUE(kel_testing::wait_until([&] {
            return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper);
        })) << "the dialog outlived the program";
    }
}

TEST_F(Program, RefusesWithoutADisplayAndOnABadCommandLine) {
    env.erase("DISPLAY");
    Launched r = start();
    EXPECT_EQ(finish(), 1);
    // Said first, before any audio or MIDI device is asked.
    EXPECT_TRUE(read_file(r.err).starts_with("Kelvane Rivirav: can't open a window: "))
        << read_file(r.err);

    // The error dialog is a stand-in, the only program on the search path, that
    // writes down its arguments and closes at once.
    const fs::path bin = dir / "bin";
    const fs::path asked = dir / "asked.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '"
                                  << asked.string() << "'\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    env["PATH"] = bin.string();
    const std::string refusal =
        "Kelvane Rivirav doesn't know --verbose: it takes --server and --library.";
    r = start({"--verbose"});
    ASSERT_TRUE(wait_until([&] { return fs::exists(asked); })) << "the dialog never ran";
    EXPECT_EQ(finish(), 2);
    EXPECT_EQ(read_file(r.err), "Kelvane Rivirav: " + refusal + "\n");
    EXPECT_EQ(read_file(asked),
              "--error\n--no-markup\n--title=Kelvane Rivirav\n--text=" + refusal + "\n");

    // A dialog that waits for the user ends with the program on SIGTERM, and
    // what it started ends with it.
    const kel_testing::StandInDialog waiting{dir / "waiting"};
    waiting.install(bin, "zenity");
    r = start({"--verbose"});
    ASSERT_TRUE(wait_until([&] { return waiting.dialog().has_value(); })) << read_file(r.err);
    const pid_t dialog = *waiting.dialog();
    const pid_t helper = *waiting.helper();
    ::kill(r.pid, SIGTERM);
    EXPECT_EQ(finish(), 2);
    EXPECT_EQ(read_file(r.err), "Kelvane Rivirav: " + refusal + "\n");
    EXPECT_TRUE(wait_until([&] {
        return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper);
    })) << "the dialog outlived the program";
}

} // namespace
