// The real program under the test's X display, on ALSA PCMs from a test
// configuration: start-up, sound from a computer key and from one held down
// with X's key repeat on, the watchdog, the window size kept across runs,
// every way it ends (closed, signals, a lost display) with its dialogs, the
// saved session while a script compiles at start-up, and the refusals without
// a display or with a bad command line. The PCMs run unpaced, so each run
// stops as soon as it has its answer, but for one that the test reads through
// a FIFO at a sound card's pace.
#include "kel_testing/stand_in_dialog.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>
// Xlib's macros after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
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
    // The test's display, or the one named; none when it can't be reached.
    explicit X(const char* name = nullptr) : d(open(name)) {}
    Display* d;
    // The framework only looks these atoms up; without a window manager
    // nothing has made them yet, so they are made before the program starts.
    const Atom protocols = d ? XInternAtom(d, "WM_PROTOCOLS", False) : 0;
    const Atom delete_window = d ? XInternAtom(d, "WM_DELETE_WINDOW", False) : 0;
    ~X() {
        if (d != nullptr)
            XCloseDisplay(d);
    }

    // A server busy with other tests' windows may turn a connection away for
    // a moment, so it is asked again until the deadline.
    static Display* open(const char* name) {
        XSetErrorHandler(ignore_x_error);
        Display* display = nullptr;
        wait_until([&] { return (display = XOpenDisplay(name)) != nullptr; });
        return display;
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
        if (d == nullptr)
            return std::nullopt;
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

    // Whether the keyboard's focus is set on the window or one inside it (not
    // merely following the pointer there): the program asks for it when a
    // click gives its editor the keys, and takes keys from then on.
    bool focused(Window w) {
        Window at = None;
        int revert = 0;
        XGetInputFocus(d, &at, &revert);
        while (at != None && at != PointerRoot) {
            if (at == w)
                return true;
            Window root = None, parent = None, *kids = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(d, at, &root, &parent, &kids, &n))
                return false;
            if (kids != nullptr)
                XFree(kids);
            at = parent == root ? None : parent;
        }
        return false;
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

// The program's output through a FIFO, read at a sound card's pace (48000
// stereo 16-bit frames a second of the test's clock, from the first frame
// on): each 10 ms of the left channel is kept as its peak, 0 to 1. The FIFO
// is opened before the program opens its output, which would wait for a
// reader, and is read until the sink is stopped, across the program's
// closing and opening the output again.
class PacedSink {
public:
    static constexpr std::size_t window = 480;

    explicit PacedSink(const fs::path& fifo) {
        if (::mkfifo(fifo.c_str(), 0600) == 0)
            fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0)
            thread_ = std::thread([this] { run(); });
    }
    ~PacedSink() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool open() const { return fd_ >= 0; }
    std::vector<float> peaks() const {
        std::lock_guard lock(lock_);
        return peaks_;
    }
    std::size_t count() const {
        std::lock_guard lock(lock_);
        return peaks_.size();
    }

private:
    void run() {
        constexpr double bytes_per_second = 48000.0 * 4;
        std::optional<Clock::time_point> first;
        std::uint64_t taken = 0;
        std::vector<char> bytes;
        char buf[4096];
        while (!stop_) {
            std::size_t room = sizeof buf;
            if (first) {
                const double due =
                    std::chrono::duration<double>(Clock::now() - *first).count() * bytes_per_second;
                if (static_cast<double>(taken) >= due) {
                    std::this_thread::sleep_for(1ms); // the card's clock
                    continue;
                }
                room = std::min<std::size_t>(room, static_cast<std::size_t>(due) - taken + 4);
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) {
                if (p.revents & POLLHUP)
                    std::this_thread::sleep_for(1ms); // no writer now
                continue;
            }
            const ssize_t n = ::read(fd_, buf, room);
            if (n <= 0)
                continue;
            if (!first)
                first = Clock::now();
            taken += static_cast<std::uint64_t>(n);
            bytes.insert(bytes.end(), buf, buf + n);
            const std::size_t frames = bytes.size() / 4 / window * window;
            std::vector<float> out;
            for (std::size_t w = 0; w < frames; w += window) {
                int peak = 0;
                for (std::size_t f = w; f < w + window; ++f) {
                    std::int16_t left;
                    std::memcpy(&left, bytes.data() + f * 4, 2);
                    peak = std::max(peak, std::abs(static_cast<int>(left)));
                }
                out.push_back(static_cast<float>(peak) / 32768.0f);
            }
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(frames * 4));
            std::lock_guard lock(lock_);
            peaks_.insert(peaks_.end(), out.begin(), out.end());
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<float> peaks_;
    std::thread thread_;
};

struct Program : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("kel_run_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path data = dir / "data";
    fs::path log = dir / "log.txt";
    fs::path raw = dir / "out.raw";
    fs::path fifo = dir / "out.fifo";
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
               "channels 2 rate 48000 } hint { show on description \"Kel File Out\" } }\n"
               "pcm.kel_fifo_raw { type file slave.pcm \"kel_sink\" file \""
            << fifo.string()
            << "\" format \"raw\" }\n"
               "pcm.kel_fifo { type plug slave { pcm \"kel_fifo_raw\" format S16_LE "
               "channels 2 rate 48000 } hint { show on description \"Kel Fifo Out\" } }\n";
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

    // Clicks an empty place of the window, which gives its editor the keys,
    // until the window has the keyboard's focus. Whether it does.
    bool give_keys(X& x, Window w) {
        return wait_until([&] {
            std::system(
                ("xdotool mousemove --window " + std::to_string(w) + " 600 500 click 1").c_str());
            return wait_until([&] { return x.focused(w); }, 3s);
        });
    }

    // Clicks the title bar's load icon until the stand-in dialog runs; xdotool
    // works on `display` when one is named. The icon sits 19 points left of
    // the patch well's right end; a click while the dialog is being asked for
    // does nothing more.
    bool open_load_dialog(X& x, Window w, const kel_testing::StandInDialog& waiting,
                          const std::string& display = "") {
        const int width = x.size(w).first;
        const int well = std::min(width - 854, 420);
        const std::string click = (display.empty() ? "" : "DISPLAY=" + display + " ") +
                                  "xdotool mousemove --window " + std::to_string(w) + " " +
                                  std::to_string((width + 50 + well) / 2 - 19) + " 33 click 1";
        return wait_until([&] {
            std::system(click.c_str());
            return wait_until([&] { return waiting.dialog().has_value(); }, 2000ms);
        });
    }

    // The stand-in libfaust in place of the real one, and a script in the
    // modules folder that names `gate` to it: each compile first counts
    // itself, then waits until the file `gate` exists. False when the
    // stand-in wasn't built.
    fs::path gate = dir / "gate";
    fs::path script = data / "modules" / "Slow.dsp";
    bool slow_scripts() {
#ifdef KEL_FAUST_STUB
        fs::create_directories(dir / "faust" / "bin");
        fs::create_directories(dir / "faust" / "lib");
        fs::create_symlink(KEL_FAUST_STUB, dir / "faust" / "lib" / "libfaust.so");
        env["FAUST"] = (dir / "faust" / "bin" / "faust").string();
        fs::create_directories(script.parent_path());
        std::ofstream(script) << "process = _; // gate=" << gate.string() << "\n";
        return true;
#else
        return false;
#endif
    }
    // How many compiles have begun.
    int compiles() {
        const std::string text = read_file(gate.string() + ".compiles");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    // Once the start-up scan has compiled the script: a change of it compiles
    // it again, which happens only after the pass of the worker that scanned
    // and applied the saved state.
    bool scanned_and_applied() {
        if (!wait_until([&] { return compiles() >= 1; }))
            return false;
        const int before = compiles();
        std::ofstream(script) << "process = *(0.5); // gate=" << gate.string() << "\n";
        return wait_until([&] { return compiles() > before; });
    }

    // "standalone.json" holding a session whose kept patch is `name`.json
    // with an empty patch, and its dials.
    void save_session(const std::string& name) {
        const std::string text = R"({"modules":[],"cables":[]})";
        std::string bytes;
        for (const char c : text)
            bytes += (bytes.empty() ? "" : ",") + std::to_string(static_cast<int>(c));
        std::ofstream(data / "standalone.json")
            << R"({"fields":{"patch":"{\"path\":\")" << (dir / (name + ".json")).string()
            << R"(\",\"bytes\":[)" << bytes
            << R"(]}","play":"{\"patch\":7,\"variation\":2,\"dials\":[[0.25]]}"},)"
            << R"("params":{},"version":"1.2.0"})";
    }
    // The path of the kept patch in "standalone.json", with the play state's
    // dials when they came through.
    std::string saved_patch() {
        const std::string state = read_file(data / "standalone.json");
        const std::string key = R"(\"path\":\")";
        const auto at = state.find(key);
        if (at == std::string::npos)
            return "none in " + state;
        const auto end = state.find('\\', at + key.size());
        return state.substr(at + key.size(), end - at - key.size());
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
    ASSERT_TRUE(give_keys(x, *w)) << "the window never took the keys";
    // The key is held until the note sounds, and struck again now and then: a
    // loaded machine may take a while to build the first engine, and a note
    // played before it is lost. Only new samples are read.
    bool sounded = false;
    std::uintmax_t seen = 0;
    const auto sounds = [&] {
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
    };
    wait_until([&] {
        std::system("xdotool keyup a keydown a");
        return wait_until(sounds, 3s);
    });
    std::system("xdotool keyup a");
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
    // A click gives the editor the keyboard; the key is held until it sounds,
    // struck again now and then (a loaded machine may take a while to build
    // the first engine).
    ASSERT_TRUE(give_keys(x, *w)) << "the window never took the keys";
    bool sounding = false;
    const auto end = Clock::now() + kel_testing::wait_deadline;
    while (!sounding && Clock::now() < end) {
        std::system("xdotool keyup a keydown a");
        sounding = wait_until([&] { return !silent_now(); }, 3s);
    }
    ASSERT_TRUE(sounding);

    // The focus moves to another window, and the key goes up there.
    const Window other = XCreateSimpleWindow(x.d, DefaultRootWindow(x.d), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(x.d, other);
    XSync(x.d, False);
    std::system(("xdotool windowfocus --sync " + std::to_string(other) + " keyup a").c_str());
    EXPECT_TRUE(wait_until(silent_now)) << "the note still sounds";
    XDestroyWindow(x.d, other);
    XSync(x.d, False);
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// A sine whose envelope jumps to full at once, falls to half in 50 ms and
// stops at once when let go: while a note sounds its level stays at half,
// and the note breaking, ending or striking again shows in the output.
constexpr std::string_view steady_patch =
    R"({"name": "Steady", "modules": [)"
    R"({"kind": "custom/Keyboard", "id": 1}, {"kind": "custom/OscSine", "id": 2},)"
    R"({"kind": "custom/EnvADSR", "id": 3, "params": [0.0001, 0.05, 0.5, 0.0001]},)"
    R"({"kind": "custom/LevMult", "id": 4}, {"kind": "custom/Out2", "id": 5}], "cables": [)"
    R"({"from": 1, "from_port": 0, "to": 2, "to_port": 0},)"
    R"({"from": 1, "from_port": 1, "to": 3, "to_port": 0},)"
    R"({"from": 2, "from_port": 0, "to": 4, "to_port": 0},)"
    R"({"from": 3, "from_port": 0, "to": 4, "to_port": 1},)"
    R"({"from": 4, "from_port": 0, "to": 5, "to_port": 0},)"
    R"({"from": 4, "from_port": 0, "to": 5, "to_port": 1}]})";

// A key held 20 s with X's key repeat on (660 ms, then 25 a second) sounds
// for its whole length and ends when it goes up, however busy the machine:
// the output, paced like a sound card, holds the note's level from its
// start to the key's release, never breaking or striking again.
TEST_F(Program, AKeyHeldTwentySecondsSoundsUntilItGoesUp) {
    SKIP_WITHOUT_DISPLAY();
    if (std::system("xset r on r rate 660 25") != 0)
        GTEST_SKIP() << "xset can't turn X's key repeat on";
    std::string bytes;
    for (unsigned char c : steady_patch)
        bytes += (bytes.empty() ? "" : ",") + std::to_string(c);
    const std::string kept =
        R"({"path":"","bytes":[)" + bytes + R"(],"edited":false,"origin":null})";
    std::string quoted;
    for (char c : kept)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    std::ofstream(data / "standalone.json") << R"({"fields":{"patch":")" << quoted
                                            << R"(","play":"null"},"params":{},"version":"1.2.0"})";
    PacedSink sink(fifo);
    ASSERT_TRUE(sink.open());
    X x;
    Launched r;
    const auto w = open_on(x, "Kel Fifo Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    constexpr float quiet = 1.0f / 1000;
    const auto sounding_since = [&](std::size_t from) {
        const std::vector<float> p = sink.peaks();
        return std::any_of(p.begin() + static_cast<std::ptrdiff_t>(std::min(from, p.size())),
                           p.end(), [&](float v) { return v > quiet; });
    };
    // A click gives the editor the keyboard; the key is held until it sounds,
    // struck again now and then (a loaded machine may take a while to build
    // the first engine).
    ASSERT_TRUE(give_keys(x, *w)) << "the window never took the keys";
    bool sounding = false;
    std::size_t down_at = 0;
    const auto end = Clock::now() + kel_testing::wait_deadline;
    while (!sounding && Clock::now() < end) {
        std::system("xdotool keyup a");
        down_at = sink.count();
        std::system("xdotool keydown a");
        sounding = wait_until([&] { return sounding_since(down_at); }, 3s);
    }
    ASSERT_TRUE(sounding);
    std::this_thread::sleep_for(20s); // the hold
    const std::size_t up_at = sink.count();
    std::system("xdotool keyup a");
    // Silent again: the last quarter second read is quiet.
    EXPECT_TRUE(wait_until([&] {
        const std::vector<float> p = sink.peaks();
        return p.size() > up_at + 25 &&
               std::all_of(p.end() - 25, p.end(), [&](float v) { return v <= quiet; });
    })) << "the note still sounds";
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);

    const std::vector<float> p = sink.peaks();
    const auto from = std::find_if(p.begin() + static_cast<std::ptrdiff_t>(down_at), p.end(),
                                   [&](float v) { return v > quiet; });
    ASSERT_NE(from, p.end());
    const std::size_t start = static_cast<std::size_t>(from - p.begin());
    const auto last = std::find_if(from, p.end(), [&](float v) { return v <= quiet; });
    const std::size_t stop = static_cast<std::size_t>(last - p.begin());
    // 10 ms windows: the note sounded from its start to the key's release.
    EXPECT_GE(stop, up_at) << "the note ended " << (up_at - stop) * 10 << " ms before its key";
    EXPECT_GE(stop - start, 1950u) << "the note sounded " << (stop - start) * 10 << " ms";
    // Once its first fall has settled the level holds: no break, no second
    // strike.
    ASSERT_GT(stop, start + 60);
    std::vector<float> held(p.begin() + static_cast<std::ptrdiff_t>(start + 30),
                            p.begin() + static_cast<std::ptrdiff_t>(stop - 1));
    std::vector<float> sorted = held;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const float level = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < held.size(); ++i) {
        ASSERT_NEAR(held[i], level, 0.25f * level)
            << "at " << (i + 30) * 10 << " ms into the note (level " << level << ")";
    }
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

// A file dialog open when the program ends, by a signal or by closing its
// window, ends with it, and the state is saved: the patch browser's "Load a
// patch" and the settings card's modules folder. SIGHUP is a closed terminal.
TEST_F(Program, AnOpenDialogEndsWithTheProgram) {
    SKIP_WITHOUT_DISPLAY();
    const fs::path bin = dir / "bin";
    env["PATH"] = bin.string() + ":" + env["PATH"];
    X x;
    const struct {
        const char* road;
        int signal; // 0: the window is closed
        const char* said;
    } roads[] = {
        {"SIGTERM", SIGTERM, "Asked to end by SIGTERM; the state is saved and the program ends"},
        {"SIGHUP", SIGHUP, "Asked to end by SIGHUP; the state is saved and the program ends"},
        {"window closed", 0, nullptr},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        fs::remove(log);
        fs::remove(data / "standalone.json");
        const kel_testing::StandInDialog waiting{dir / road.road};
        waiting.install(bin, "zenity");
        Launched r;
        const auto w = open_on(x, "Kel Null Out", r);
        ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
        if (road.signal != 0) {
            ASSERT_TRUE(open_load_dialog(x, *w, waiting)) << read_file(log);
        } else {
            // The modules folder's "Choose…" in the settings card's right
            // column, once the card shows. A click while the dialog is being
            // asked for does nothing more.
            const auto [width, height] = x.size(*w);
            const std::string choose = "xdotool mousemove --window " + std::to_string(*w) + " " +
                                       std::to_string((width + 1040) / 2 - 24 - 42) + " " +
                                       std::to_string((height - 480) / 2 + 46 + 22 + 14) +
                                       " click 1";
            ASSERT_TRUE(open_settings(x, *w)) << "the settings card never showed";
            ASSERT_TRUE(kel_testing::wait_until([&] {
                std::system(choose.c_str());
                return kel_testing::wait_until([&] { return waiting.dialog().has_value(); },
                                               2000ms);
            })) << read_file(log);
        }
        const pid_t dialog = *waiting.dialog();
        const pid_t helper = *waiting.helper();
        if (road.signal != 0)
            ::kill(r.pid, road.signal);
        else
            x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        EXPECT_TRUE(fs::exists(data / "standalone.json"));
        if (road.said != nullptr) {
            EXPECT_TRUE(log_has(road.said)) << read_file(log);
        }
        EXPECT_TRUE(kel_testing::wait_until([&] {
            return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper);
        })) << "the dialog outlived the program";
    }
}

// An X server of the test's own, which it may end: the shared one serves the
// other tests. Its display's name is empty when none could start.
struct OwnServer {
    pid_t pid = -1;
    std::string display;

    OwnServer() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&fa, ends[1], 3);
        char* argv[] = {const_cast<char*>("Xvfb"),
                        const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),
                        const_cast<char*>("-screen"),
                        const_cast<char*>("0"),
                        const_cast<char*>("1920x1200x24"),
                        const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"),
                        nullptr};
        if (posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(ends[1]);
        // It writes its display's number once it serves.
        std::string number;
        char c = 0;
        while (pid > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ends[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~OwnServer() { end(); }
    void end() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// The display goes away under the running program, with a dialog open: its
// window killed (what an X server that ends, a dropped forwarded session or a
// closed remote desktop does to it too), or its X server ended. It saves the
// state, ends the dialog, says so and ends with status 0.
TEST_F(Program, LosingTheDisplaySavesEndsTheDialogAndEndsWithZero) {
    SKIP_WITHOUT_DISPLAY();
    const fs::path bin = dir / "bin";
    env["PATH"] = bin.string() + ":" + env["PATH"];
    use_output("Kel Null Out");
    for (const bool server_ends : {false, true}) {
        SCOPED_TRACE(server_ends ? "the X server ends" : "the window is killed");
        fs::remove(log);
        fs::remove(data / "standalone.json");
        std::optional<OwnServer> own;
        std::string display; // the test's own when empty
        if (server_ends) {
            own.emplace();
            ASSERT_FALSE(own->display.empty()) << "no X server of the test's own started";
            display = own->display;
            env["DISPLAY"] = display;
        }
        const kel_testing::StandInDialog waiting{dir / (server_ends ? "server" : "killed")};
        waiting.install(bin, "zenity");
        Launched r;
        std::optional<Window> w;
        {
            // The test's own connection goes before the server does.
            X x(server_ends ? display.c_str() : nullptr);
            r = start();
            w = x.wait_for(r.pid);
            ASSERT_TRUE(w) << read_file(r.err);
            ASSERT_TRUE(wait_until([&] { return log_has("Started with"); })) << read_file(log);
            ASSERT_TRUE(open_load_dialog(x, *w, waiting, display)) << read_file(log);
        }
        const pid_t dialog = *waiting.dialog();
        const pid_t helper = *waiting.helper();
        if (server_ends)
            own->end();
        else
            std::system(("xdotool windowkill " + std::to_string(*w)).c_str());
        EXPECT_EQ(finish(), 0) << read_file(r.err) << read_file(log);
        EXPECT_TRUE(fs::exists(data / "standalone.json"));
        EXPECT_TRUE(log_has("The window stopped by a fault: the connection to the X display "))
            << read_file(log);
        EXPECT_NE(read_file(r.err).find("Kelvane Rivirav: the window stopped: the connection to "
                                        "the X display "),
                  std::string::npos)
            << read_file(r.err);
        EXPECT_TRUE(kel_testing::wait_until([&] {
            return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper);
        })) << "the dialog outlived the program";
        env["DISPLAY"] = std::getenv("DISPLAY");
    }
}

// A slow script compiles at start-up: closing the program while it compiles
// saves the session (whether it was applied yet or still waits, as it came),
// and the next start, whose compile ends, has it and keeps it.
TEST_F(Program, TheSessionOutlivesAClosingWhileAScriptCompiles) {
    SKIP_WITHOUT_DISPLAY();
    if (!slow_scripts())
        GTEST_SKIP() << "no stand-in libfaust";
    save_session("Session");
    const std::string session = (dir / "Session.json").string();
    X x;
    for (const bool scan_ends : {false, true}) {
        SCOPED_TRACE(scan_ends ? "the scan ends" : "the scan still runs");
        fs::remove(gate.string() + ".compiles");
        if (scan_ends)
            std::ofstream(gate) << "open\n";
        Launched r;
        const auto w = open_on(x, "Kel Null Out", r);
        ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
        if (scan_ends)
            ASSERT_TRUE(scanned_and_applied());
        else
            ASSERT_TRUE(wait_until([&] { return compiles() >= 1; }));
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        EXPECT_EQ(saved_patch(), session);
    }
}

// A patch the user loads while the start-up scan compiles a slow script, and
// the saved session waits: it plays at once and stays once the scan has
// ended, and the session is not applied over it.
TEST_F(Program, APatchLoadedWhileAScriptCompilesStays) {
    SKIP_WITHOUT_DISPLAY();
    if (!slow_scripts())
        GTEST_SKIP() << "no stand-in libfaust";
    save_session("Session");
    // The chosen patch sounds by itself: a saw in the effects area.
    const fs::path chosen = dir / "Chosen.json";
    std::ofstream(chosen) << R"({"name":"Chosen","modules":[)"
                             R"({"kind":"kel/VCO","id":1,"area":"fx","params":[0,0,0,1,0.5,0]},)"
                             R"({"kind":"kel/Out","id":2,"area":"fx","params":[0,1,0]}],)"
                             R"("cables":[{"from":1,"from_port":2,"to":2,"to_port":0},)"
                             R"({"from":1,"from_port":2,"to":2,"to_port":1}]})";
    // The load dialog answers with it at once.
    const fs::path bin = dir / "bin";
    env["PATH"] = bin.string() + ":" + env["PATH"];
    fs::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\nprintf '%s\\n' '" << chosen.string() << "'\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);

    X x;
    Launched r;
    const auto w = open_on(x, "Kel File Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    ASSERT_TRUE(wait_until([&] { return compiles() >= 1; }));
    // Loaded while the scan waits: it plays.
    const int width = x.size(*w).first;
    const std::string load = "xdotool mousemove --window " + std::to_string(*w) + " " +
                             std::to_string((width + 50 + std::min(width - 854, 420)) / 2 - 19) +
                             " 33 click 1";
    // Only new samples are read.
    std::uintmax_t seen = 0;
    auto sounds = [&] {
        std::ifstream in(raw, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(seen));
        char buf[1 << 16];
        while (in.read(buf, sizeof buf).gcount() > 0) {
            const auto n = static_cast<std::size_t>(in.gcount());
            seen += n;
            if (std::string_view(buf, n).find_first_not_of('\0') != std::string_view::npos)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(wait_until([&] {
        std::system(load.c_str());
        return wait_until(sounds, 3s);
    })) << read_file(log);
    EXPECT_EQ(compiles(), 1) << "the scan ended before the load";

    std::ofstream(gate) << "open\n";
    ASSERT_TRUE(scanned_and_applied());
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    EXPECT_EQ(saved_patch(), chosen.string());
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
    // on SIGHUP (its terminal closed): what it started ends with it.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const kel_testing::StandInDialog waiting{dir / ("waiting-" + std::to_string(signal))};
        waiting.install(bin, "zenity");
        r = start({"--verbose"});
        ASSERT_TRUE(wait_until([&] { return waiting.dialog().has_value(); })) << read_file(r.err);
        const pid_t dialog = *waiting.dialog();
        const pid_t helper = *waiting.helper();
        ::kill(r.pid, signal);
        EXPECT_EQ(finish(), 2);
        EXPECT_EQ(read_file(r.err), "Kelvane Rivirav: " + refusal + "\n");
        EXPECT_TRUE(wait_until([&] {
            return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper);
        })) << "the dialog outlived the program";
    }
}

} // namespace
