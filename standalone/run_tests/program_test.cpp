// The real program under the test's X display, on ALSA PCMs from a test
// configuration: start-up, sound from a computer key and from one held down
// with X's key repeat on, the watchdog, the window size kept across runs,
// every way it ends (closed, signals, a lost display) with its dialogs, the
// saved session while a script compiles at start-up, and the refusals without
// a display or with a bad command line. The PCMs run unpaced, so each run
// stops as soon as it has its answer, but for one that the test reads through
// a FIFO at a sound card's pace.
#include "faust_host/faust_host.hpp"
#include "kel_testing/child_log.hpp"
#include "kel_testing/children.hpp"
#include "kel_testing/own_display.hpp"
#include "kel_testing/silent_owner.hpp"
#include "kel_testing/stand_in_dialog.hpp"
#include "kel_testing/tone_wav.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>
// Xlib's macros after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/ptrace.h>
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
#include <span>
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

// The kept patch's text in "standalone.json".
std::string saved_patch_text(const fs::path& state_file) {
    const std::string state = read_file(state_file);
    const std::string key = R"(\"bytes\":[)";
    const auto at = state.find(key);
    if (at == std::string::npos)
        return {};
    std::string text;
    std::istringstream in(state.substr(at + key.size()));
    for (int c; in >> c;) {
        text += static_cast<char>(c);
        if (in.peek() != ',')
            break;
        in.ignore();
    }
    return text;
}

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

    // The windows right under `w`.
    std::vector<Window> children(Window w) {
        Window root, parent, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n))
            return {};
        std::vector<Window> out(kids, kids + n);
        if (kids != nullptr)
            XFree(kids);
        return out;
    }

    // The window titled "Kelvane Rivirav" of the process right under `under`
    // (the root window unless given): its top-level window.
    std::optional<Window> find(pid_t pid, std::optional<Window> under = std::nullopt) {
        for (const Window w : children(under.value_or(DefaultRootWindow(d))))
            if (name_of(w) == "Kelvane Rivirav" && pid_of(w) == pid)
                return w;
        return std::nullopt;
    }

    std::optional<Window> wait_for(pid_t pid) {
        if (d == nullptr)
            return std::nullopt;
        std::optional<Window> w;
        wait_until([&] { return (w = find(pid)).has_value(); });
        return w;
    }

    // The program's window inside a frame a window manager has put it into.
    std::optional<Window> find_framed(pid_t pid) {
        for (const Window frame : children(DefaultRootWindow(d)))
            if (auto w = find(pid, frame))
                return w;
        return std::nullopt;
    }

    // The screen's size, but never less than the smallest editor.
    std::pair<int, int> screen() const {
        return {std::max(DisplayWidth(d, DefaultScreen(d)), 1120),
                std::max(DisplayHeight(d, DefaultScreen(d)), 580)};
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

    // Whether the editor shows at the window's whole size: no black at its
    // bottom-right corner, and the title bar's settings icon (light grey on
    // the bar) at its right end.
    bool drawn_to_edges(Window w) {
        const auto [width, height] = size(w);
        const auto corner = pixels(w, width - 40, height - 40, 40, 40);
        const auto icon = pixels(w, width - 48, 12, 40, 40);
        const auto light = [](unsigned long p) {
            return (p >> 16 & 0xff) >= 0x80 && (p >> 8 & 0xff) >= 0x80 && (p & 0xff) >= 0x80;
        };
        return !corner.empty() && std::count(corner.begin(), corner.end(), 0ul) == 0 &&
               std::count_if(icon.begin(), icon.end(), light) >= 8;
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
    // Started in a process group of its own, as a shell starts a job.
    bool own_group = false;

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
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (own_group) {
            posix_spawnattr_setpgroup(&attributes, 0);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        }
        EXPECT_EQ(posix_spawn(&r.pid, path.c_str(), &fa, &attributes, argv.data(), envp.data()), 0);
        posix_spawnattr_destroy(&attributes);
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

    // Starts a window manager on a display of the test's own, where the
    // program then starts; whether it manages the screen.
    bool manage(kel_testing::OwnDisplay& own) {
        env["DISPLAY"] = own.display;
        return own.manage();
    }

    // Starts the program on a managed display; its window, inside the
    // manager's frame, once it has logged its start.
    std::optional<Window> open_managed(X& x, Launched& r) {
        use_output("Kel Null Out");
        r = start();
        std::optional<Window> w;
        if (x.d == nullptr || !wait_until([&] { return (w = x.find_framed(r.pid)).has_value(); }))
            return std::nullopt;
        if (!wait_until([&] { return log_has("Started with"); }))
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

    // "standalone.json" holding a session whose kept patch, from no file, is
    // `patch`.
    void keep_patch(std::string_view patch) {
        std::string bytes;
        for (unsigned char c : patch)
            bytes += (bytes.empty() ? "" : ",") + std::to_string(c);
        const std::string kept =
            R"({"path":"","bytes":[)" + bytes + R"(],"edited":false,"origin":null})";
        std::string quoted;
        for (char c : kept)
            quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        std::ofstream(data / "standalone.json")
            << R"({"fields":{"patch":")" << quoted
            << R"(","play":"null"},"params":{},"version":"1.2.0"})";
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
    // a restart started, which has a restart wait in its environment. (A
    // process split off the program shows the program's own environment
    // until it runs a file of its own: the spawn's child before its exec, a
    // sanitizer's helper.)
    std::optional<pid_t> restarted(pid_t old) {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos || std::stol(name) == old)
                continue;
            const std::string environment = '\0' + read_file(e.path() / "environ");
            if (environment.find('\0' + ("KELVANE_DATA_DIR=" + data.string()) + '\0') !=
                    std::string::npos &&
                environment.find(std::string("\0KELVANE_RESTART_WAIT_MS=", 25)) !=
                    std::string::npos)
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
    keep_patch(steady_patch);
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
    // The saved window field, as the file writes it. (The play state beside
    // it depends on whether the engine had played before the close.)
    const auto window_field = [&] {
        const std::string text = read_file(data / "standalone.json");
        const std::string key = R"("editor-state":")";
        const auto at = text.find(key);
        if (at == std::string::npos)
            return "none in " + text;
        auto end = at + key.size();
        while (end < text.size() && text[end] != '"')
            end += text[end] == '\\' ? 2 : 1;
        return text.substr(at + key.size(), end - at - key.size());
    };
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
            first = window_field();
    }
    EXPECT_NE(first.find(R"(\"size\":[1600,900])"), std::string::npos) << first;
    EXPECT_EQ(window_field(), first);
}

// A saved size no screen can show, or one below the smallest editor, opens a
// window within the screen that draws the editor, ends when closed and is
// saved again within the same bounds: it used to crash at every start.
TEST_F(Program, AnOutlandishSavedWindowSizeOpensAWindowWithinTheScreen) {
    SKIP_WITHOUT_DISPLAY();
    X x;
    ASSERT_NE(x.d, nullptr);
    const auto [screen_w, screen_h] = x.screen();
    const auto bounded = [&](std::pair<int, int> s, int most_w, int most_h) {
        return s.first >= 1120 && s.second >= 580 && s.first <= most_w && s.second <= most_h;
    };
    for (const char* saved : {"65535,65535", "4294967295,4294967295", "16384,16384", "1000,500"}) {
        SCOPED_TRACE(saved);
        std::ofstream(data / "standalone.json")
            << R"({"fields":{"editor-state":"{\"size\":[)" << saved
            << R"(]}","patch":"null","play":"null"},"params":{},"version":"1.2.0"})";
        const Launched r = start();
        auto w = x.wait_for(r.pid);
        ASSERT_TRUE(w) << read_file(r.err);
        // Drawn: the middle of the window is the editor, not black.
        std::pair<int, int> size;
        EXPECT_TRUE(wait_until([&] {
            size = x.size(*w);
            const auto middle = x.pixels(*w, size.first / 2 - 50, size.second / 2 - 50, 100, 100);
            const auto black = std::count(middle.begin(), middle.end(), 0ul);
            return !middle.empty() && static_cast<std::size_t>(black) < middle.size() / 10;
        })) << read_file(r.err);
        EXPECT_TRUE(bounded(size, screen_w, screen_h)) << size.first << "x" << size.second;
        if (std::string_view(saved) == "1000,500") {
            EXPECT_EQ(size, (std::pair{1120, 580}));
        }
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        const std::string text = read_file(data / "standalone.json");
        const auto at = text.find(R"(\"size\":[)");
        ASSERT_NE(at, std::string::npos) << text;
        std::pair<int, int> kept;
        std::istringstream in(text.substr(at + 10));
        char comma = 0;
        in >> kept.first >> comma >> kept.second;
        EXPECT_TRUE(bounded(kept, 7680, 4320)) << text;
    }
}

// Sizes given to the window while it runs from outside (xdotool's
// windowsize, with no window manager to hold the window to its size hints)
// are bounded as a saved size is: the window takes the nearest size between
// 1120 × 580 and the screen, draws the editor at it, and the last is the size
// saved. A window 32767 pixels across ended the program in its repaint. Each
// size changes the window's width from the one before, so the settings icon
// at its right end shows a frame drawn at that size: a window that grows
// shows its own background, the editor's colour, until the editor draws.
TEST_F(Program, ASizeGivenWhileItRunsIsHeldWithinTheScreen) {
    SKIP_WITHOUT_DISPLAY();
    X x;
    ASSERT_NE(x.d, nullptr);
    const auto [screen_w, screen_h] = x.screen();
    Launched r;
    const auto w = open_on(x, "Kel Null Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    struct Case {
        std::pair<int, int> asked, kept;
    };
    for (const Case& c :
         {Case{{300, 200}, {1120, 580}}, Case{{40000, 100}, {screen_w, 580}},
          Case{{1300, 700}, {1300, 700}}, Case{{32767, 32767}, {screen_w, screen_h}}}) {
        SCOPED_TRACE(std::to_string(c.asked.first) + "x" + std::to_string(c.asked.second));
        std::system(("xdotool windowsize " + std::to_string(*w) + " " +
                     std::to_string(c.asked.first) + " " + std::to_string(c.asked.second))
                        .c_str());
        EXPECT_TRUE(wait_until([&] { return x.size(*w) == c.kept && x.drawn_to_edges(*w); }))
            << x.size(*w).first << "x" << x.size(*w).second << "\n"
            << read_file(r.err);
    }
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    const std::string saved = read_file(data / "standalone.json");
    const std::string size = std::to_string(screen_w) + "," + std::to_string(screen_h);
    EXPECT_NE(saved.find(R"(\"size\":[)" + size + "]"), std::string::npos) << saved;
}

// Whatever stands under the old temporary name of the state file, a pipe or a
// link to one of the user's files, neither holds the program's end nor takes
// the saved state elsewhere.
TEST_F(Program, WhatStandsBesideTheStateFileNeitherHoldsNorRedirectsTheSave) {
    SKIP_WITHOUT_DISPLAY();
    X x;
    const fs::path mine = dir / "mine.txt";
    const fs::path beside = data / "standalone.json.tmp";
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a pipe" : "a link");
        fs::remove(beside);
        fs::remove(data / "standalone.json");
        std::ofstream(mine) << "the user's own";
        if (fifo)
            ASSERT_EQ(::mkfifo(beside.c_str(), 0600), 0);
        else
            fs::create_symlink(mine, beside);
        const Launched r = start();
        auto w = x.wait_for(r.pid);
        ASSERT_TRUE(w) << read_file(r.err);
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "standalone.json")));
        EXPECT_NE(read_file(data / "standalone.json").find(R"("version":"1.2.0")"),
                  std::string::npos);
        EXPECT_EQ(read_file(mine), "the user's own");
    }
}

// Pipes at the names of the data folder that the program reads as it starts
// and runs (the settings, the update check's answer, the sign-in, a theme,
// the library's index and the record of an unfinished install) hold nothing:
// the window opens, and a signal ends the program, which saves its state.
TEST_F(Program, PipesAtTheDataFoldersNamesHoldNothing) {
    SKIP_WITHOUT_DISPLAY();
    // The store in use is 127.0.0.1:9, whose files carry its name.
    const char* names[] = {
        "settings.json",         "update-check.json",        "Account/account-127.0.0.1-9.json",
        "themes/Dusk copy.json", "library-127.0.0.1-9.json", "library-127.0.0.1-9.json.journal"};
    for (const char* name : names) {
        fs::create_directories((data / name).parent_path());
        ASSERT_EQ(::mkfifo((data / name).c_str(), 0600), 0) << name;
    }
    X x;
    const Launched r = start();
    const auto w = x.wait_for(r.pid);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    ASSERT_TRUE(wait_until([&] { return log_has("Started with"); })) << read_file(log);
    ::kill(r.pid, SIGTERM);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    EXPECT_NE(read_file(data / "standalone.json").find(R"("version":"1.2.0")"), std::string::npos);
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
// patch" and the settings card's modules folder. SIGHUP is a closed terminal,
// SIGQUIT Ctrl+\ in it.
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
        {"SIGQUIT", SIGQUIT, "Asked to end by SIGQUIT; the state is saved and the program ends"},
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
        std::optional<kel_testing::OwnDisplay> own;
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
    // The compile's folder goes with the program.
    const fs::path temporary = dir / "tmp";
    fs::create_directories(temporary);
    env["TMPDIR"] = temporary.string();
    const auto compile_folders = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(temporary))
            if (e.path().filename().string().starts_with("kelvane-faust-"))
                found.push_back(e.path().filename().string());
        return found;
    };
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
            ASSERT_TRUE(wait_until([&] { return compiles() >= 1 && !compile_folders().empty(); }));
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        EXPECT_EQ(saved_patch(), session);
        EXPECT_TRUE(compile_folders().empty());
    }
}

// The process's state as /proc tells it ('R', 'S', 'T' stopped, 'Z' left for
// its parent to collect …); 0 once it is gone.
char state_of(pid_t p) {
    const std::string stat = read_file("/proc/" + std::to_string(p) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// Gone, or left for its new parent to collect.
bool ended(pid_t p) {
    const char state = state_of(p);
    return state == 0 || state == 'Z';
}

// A Ctrl+C in the terminal the program runs in (SIGINT to its process group)
// while the start-up scan compiles scripts: the program closes as asked, the
// compiles, in sessions of their own, don't get it and end with the program,
// nothing is held against the scripts, and the next start compiles them
// again.
TEST_F(Program, CtrlCWhileScriptsCompileHoldsNothingAgainstThem) {
    SKIP_WITHOUT_DISPLAY();
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    // Compiles that take minutes.
    fs::create_directories(data / "modules");
    std::ofstream(data / "modules" / "SpinA.dsp") << "process = _ @ (1<<30);\n";
    std::ofstream(data / "modules" / "SpinB.dsp") << "process = _ @ (1<<30) : *(0.5);\n";
    own_group = true;
    X x;
    for (const char* start : {"first", "second"}) {
        SCOPED_TRACE(start);
        Launched r;
        const auto w = open_on(x, "Kel Null Out", r);
        ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
        std::vector<pid_t> compiles;
        ASSERT_TRUE(wait_until([&] {
            compiles = kel_testing::children_named("kel_faust_compile", r.pid);
            return compiles.size() == 2;
        })) << "the scripts aren't compiled";
        ::kill(-r.pid, SIGINT);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        for (const pid_t compile : compiles)
            EXPECT_TRUE(wait_until([&] { return ended(compile); })) << "a compile outlives it";
        const std::string kept = read_file(data / "faust_stopped.json");
        EXPECT_EQ(kept.find("Spin"), std::string::npos) << kept;
    }
}

// Whether the process has a handler of its own for the signal yet.
bool catches(pid_t pid, int signal) {
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    return false;
}

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// However early the program is closed while it starts (during its restart
// wait, as its window maps, once it has started), whichever way, and with a
// script compiling in the modules folder all along, the session's dials and
// macros are saved back as they came; and so they are once the script has
// compiled and the patch was built again.
TEST_F(Program, TheDialsSurviveClosingAtAnyMomentOfTheStart) {
    SKIP_WITHOUT_DISPLAY();
    if (!slow_scripts())
        GTEST_SKIP() << "no stand-in libfaust";
    // The patch plays the script's module, which joins once compiled, and
    // the dials move its filter (as only dials that a morph uses are kept).
    const std::string text =
        R"({"modules":[{"kind":"faust/Slow","id":1},{"kind":"custom/FltLadder","id":2}],)"
        R"("cables":[],"morphs":[{"knob":0,"module":2,"param":0,"min":120,"max":6000},)"
        R"({"knob":1,"module":2,"param":1,"min":0,"max":0.95}]})";
    std::string bytes;
    for (const char c : text)
        bytes += (bytes.empty() ? "" : ",") + std::to_string(static_cast<int>(c));
    // The macros as the program writes them: single-precision values.
    const std::string macro1 = R"("morph1":{"f32":0.7699999809265137})";
    const std::string macro2 = R"("morph2":{"f32":0.41999998688697815})";
    const std::string dials = R"(\"dials\":[[0.77,0.42)";
    std::ofstream(data / "standalone.json")
        << R"({"fields":{"patch":"{\"path\":\"/p/Session.json\",\"bytes\":[)" << bytes
        << R"(]}","play":"{\"patch\":)" << fnv1a(text)
        << R"(,\"variation\":0,\"dials\":[[0.77,0.42]]}"},"params":{)" << macro1 << "," << macro2
        << R"(},"version":"1.2.0"})";
    const auto kept = [&] {
        const std::string state = read_file(data / "standalone.json");
        for (const std::string& part : {dials, macro1, macro2})
            if (state.find(part) == std::string::npos)
                return false;
        return saved_patch() == "/p/Session.json";
    };
    ASSERT_TRUE(kept());

    X x;
    const struct {
        const char* moment;
        int signal; // 0: the window's close button
    } rounds[] = {
        {"during the restart wait", SIGTERM},
        {"as the window maps", SIGTERM},
        {"as the window maps", 0},
        {"as the window maps", SIGQUIT},
        {"once started", SIGHUP},
        {"once started", 0},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(std::string(round.moment) + ", signal " + std::to_string(round.signal));
        env.erase("KELVANE_RESTART_WAIT_MS");
        if (std::string_view(round.moment) == "during the restart wait")
            env["KELVANE_RESTART_WAIT_MS"] = "600000"; // ten minutes
        use_output("Kel Null Out");
        const Launched r = start();
        std::optional<Window> w;
        if (std::string_view(round.moment) == "during the restart wait") {
            ASSERT_TRUE(wait_until([&] { return catches(r.pid, round.signal); }));
        } else {
            w = x.wait_for(r.pid);
            ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
            if (std::string_view(round.moment) == "once started") {
                ASSERT_TRUE(wait_until([&] { return log_has("Started with"); }));
            }
        }
        if (round.signal != 0)
            ::kill(r.pid, round.signal);
        else
            x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        EXPECT_TRUE(kept()) << read_file(data / "standalone.json");
    }

    // The script compiles: the patch is built again with its module, and
    // with the session's dials.
    std::ofstream(gate) << "open\n";
    Launched r;
    const auto w = open_on(x, "Kel Null Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    ASSERT_TRUE(scanned_and_applied());
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    EXPECT_TRUE(kept()) << read_file(data / "standalone.json");
}

// A session whose Macro 1 moves only a script's knob (a gain from 0.1 to 1.0
// on an oscillator, into the output's left side; the oscillator alone into
// its right side), saved at 1.0, opened while the script compiles: once the
// script plays, its gain is the macro's, and the program saves the position
// back; so again when that session is opened once more.
TEST_F(Program, AMacroThatMovesOnlyAScriptsKnobComesBackAsSaved) {
    SKIP_WITHOUT_DISPLAY();
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    fs::create_directories(data / "modules");
    std::ofstream(data / "modules" / "Gain.dsp")
        << "process = _ * hslider(\"gain\", 0.1, 0, 1, 0.001);\n";
    const std::string text =
        R"({"name":"Gained","modules":[{"kind":"custom/OscA","id":1,"area":"fx"},)"
        R"({"kind":"faust/Gain","id":2,"area":"fx","params":[0.1]},)"
        R"({"kind":"kel/Out","id":3,"area":"fx"}],)"
        R"("cables":[{"from":1,"from_port":0,"to":2,"to_port":0},)"
        R"({"from":2,"from_port":0,"to":3,"to_port":0},)"
        R"({"from":1,"from_port":0,"to":3,"to_port":1}],)"
        R"("morphs":[{"knob":0,"module":2,"param":0,"min":0.1,"max":1.0}]})";
    std::string bytes;
    for (const char c : text)
        bytes += (bytes.empty() ? "" : ",") + std::to_string(static_cast<int>(c));
    const std::string macro = R"("morph1":{"f32":1.0})";
    const std::string dials = R"(\"dials\":[[1.0,)";
    std::ofstream(data / "standalone.json")
        << R"({"fields":{"patch":"{\"path\":\"/p/Gained.json\",\"bytes\":[)" << bytes
        << R"(]}","play":"{\"patch\":)" << fnv1a(text)
        << R"(,\"variation\":0,\"dials\":[[1.0]]}"},"params":{)" << macro
        << R"(},"version":"1.2.0"})";

    X x;
    for (const char* opening : {"first", "again"}) {
        SCOPED_TRACE(std::string(opening) + " opening");
        fs::remove(raw);
        Launched r;
        const auto w = open_on(x, "Kel File Out", r);
        ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
        // The newest tenth of a second of the output (16-bit stereo frames):
        // the left side's peak over the right side's, once the right sounds.
        float gain = 0.0f;
        const auto played = [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(raw, error);
            if (error || size < 4 * 4800)
                return false;
            std::ifstream in(raw, std::ios::binary);
            in.seekg(static_cast<std::streamoff>((size / 4 - 4800) * 4));
            std::vector<std::int16_t> frames(2 * 4800);
            in.read(reinterpret_cast<char*>(frames.data()),
                    static_cast<std::streamsize>(frames.size() * 2));
            const auto got = static_cast<std::size_t>(in.gcount()) / 4;
            int left = 0, right = 0;
            for (std::size_t i = 0; i < got; ++i) {
                left = std::max(left, std::abs(static_cast<int>(frames[2 * i])));
                right = std::max(right, std::abs(static_cast<int>(frames[2 * i + 1])));
            }
            gain = right > 300 ? static_cast<float>(left) / static_cast<float>(right) : 0.0f;
            return gain > 0.9f;
        };
        EXPECT_TRUE(wait_until(played)) << "the script's gain stayed " << gain;
        EXPECT_NEAR(gain, 1.0f, 0.1f);
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        const std::string state = read_file(data / "standalone.json");
        EXPECT_NE(state.find(dials), std::string::npos) << state;
        EXPECT_NE(state.find(macro), std::string::npos) << state;
    }
}

// The thread of the process with this name, or none.
std::optional<pid_t> thread_named(pid_t pid, const std::string& name) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& e : fs::directory_iterator(tasks, error))
        if (read_file(e.path() / "comm") == name + "\n")
            return static_cast<pid_t>(std::stol(e.path().filename().string()));
    return std::nullopt;
}

// A window thread that doesn't answer (stopped here by the test, as a frame
// that takes minutes would hold it) keeps the program neither from saving
// nor from ending when it is asked to end.
TEST_F(Program, ASignalEndsTheProgramWhateverTheWindowThreadDoes) {
    SKIP_WITHOUT_DISPLAY();
    save_session("Session");
    X x;
    for (const int signal : {SIGTERM, SIGQUIT}) {
        SCOPED_TRACE(signal);
        fs::remove(log);
        Launched r;
        const auto w = open_on(x, "Kel Null Out", r);
        ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
        std::optional<pid_t> window;
        ASSERT_TRUE(wait_until([&] { return (window = thread_named(r.pid, "kelvane-window")); }));
        if (::ptrace(PTRACE_SEIZE, *window, nullptr, nullptr) != 0)
            GTEST_SKIP() << "threads can't be stopped here: " << std::strerror(errno);
        ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, *window, nullptr, nullptr), 0);
        int stopped = 0;
        ASSERT_EQ(::waitpid(*window, &stopped, __WALL), *window);
        ASSERT_TRUE(WIFSTOPPED(stopped));
        ::kill(r.pid, signal);
        // The stopped thread ends with the process; the test, which holds it,
        // lets it go, so that the process's end is told.
        int status = 0;
        const bool ended = wait_until([&] {
            ::waitpid(*window, nullptr, __WALL | WNOHANG);
            return ::waitpid(r.pid, &status, WNOHANG) == r.pid;
        });
        if (!ended)
            ::ptrace(PTRACE_DETACH, *window, nullptr, nullptr);
        ASSERT_TRUE(ended) << "the program waited for its window thread";
        running.reset();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(log_has("The window didn't close within 2000 ms of being asked to; the "
                            "program ends without waiting for it"))
            << read_file(log);
        EXPECT_TRUE(log_has("; the state is saved and the program ends")) << read_file(log);
        EXPECT_EQ(saved_patch(), (dir / "Session.json").string());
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

// The patch view's module browser with the Settings card over it, at
// 1200 × 600: a click on an empty part of the card where a module of the
// browser shows through adds nothing, and nothing behind the card lights
// under the pointer; once the card is gone the same click adds the module.
TEST_F(Program, TheSettingsCardTakesTheClicksOverTheModuleBrowser) {
    SKIP_WITHOUT_DISPLAY();
    save_session("Empty");
    X x;
    Launched r;
    const auto w = open_on(x, "Kel Null Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    ASSERT_EQ(x.size(*w), (std::pair{1200, 600}));
    const std::string id = std::to_string(*w);
    const auto xdotool = [&](const std::string& args) { std::system(("xdotool " + args).c_str()); };
    // The browser's column of modules, and in it the row of "Spectrum" on
    // the browser's first page.
    // (The card's buttons lie below it.)
    const int rx = 1000, ry = 160, rw = 150, rh = 320;
    const std::pair<int, int> row{1030, 331};
    const auto column = [&] { return x.pixels(*w, rx, ry, rw, rh); };
    const auto point = [&](std::pair<int, int> at) {
        xdotool("mousemove --window " + id + " " + std::to_string(at.first) + " " +
                std::to_string(at.second));
    };
    // A region as drawn once it stays the same.
    const auto settled = [&](const std::function<std::vector<unsigned long>()>& region) {
        std::vector<unsigned long> before = region();
        std::vector<unsigned long> now;
        wait_until([&] {
            std::this_thread::sleep_for(300ms);
            now = region();
            return std::exchange(before, now) == now;
        });
        return now;
    };

    // The patch view (the title bar's "Patch"), then the canvas's menu and
    // its last entry, "Module browser…", until the browser shows.
    const std::vector<unsigned long> empty = column();
    ASSERT_TRUE(wait_until([&] {
        xdotool("mousemove --window " + id + " 330 33 click 1 sleep 0.5");
        xdotool("mousemove --window " + id + " 900 450 click 3 sleep 0.5");
        xdotool("key --delay 40 Down Down Down Down Down Down Down Down Down Down Down Down Down "
                "Down Down Down Down Down Down Down Down Down Return");
        return wait_until([&] { return column() != empty; }, 3s);
    })) << read_file(log);
    // Without a card the row lights under the pointer.
    const std::pair<int, int> away{1030, 585};
    point(away);
    const std::vector<unsigned long> unlit = settled(column);
    point(row);
    ASSERT_TRUE(wait_until([&] { return column() != unlit; }))
        << "the row doesn't light under the pointer";

    // Under the card the pointer goes to the card's Restart button, which
    // lights, then to the row: once the button is unlit again, the frame
    // with the pointer at the row is drawn, and nothing in the column lit.
    ASSERT_TRUE(open_settings(x, *w));
    const std::pair<int, int> restart{971, 505};
    const auto button = [&] { return x.pixels(*w, 935, 495, 70, 20); };
    point(away);
    const std::vector<unsigned long> idle = settled(button);
    point(restart);
    ASSERT_TRUE(wait_until([&] { return button() != idle; })) << "Restart doesn't light";
    const std::vector<unsigned long> under_card = column();
    point(row);
    ASSERT_TRUE(wait_until([&] { return button() == idle; })) << "Restart stays lit";
    EXPECT_TRUE(column() == under_card) << "the browser lights under the card";
    xdotool("click 1");
    // The card gone, the same click adds the module.
    xdotool("key Escape");
    ASSERT_TRUE(wait_until([&] { return column() != under_card; })) << "the card stays";
    // The patch is empty: a module on the canvas is the one added.
    const auto canvas = [&] { return x.pixels(*w, 30, 110, 820, 450); };
    const std::vector<unsigned long> bare = canvas();
    point(row);
    xdotool("click 1");
    ASSERT_TRUE(wait_until([&] { return canvas() != bare; })) << "no module added without a card";
    x.close(*w);
    ASSERT_EQ(finish(), 0) << read_file(r.err);

    // The saved patch holds the one module that the click without the card added.
    const std::string patch = saved_patch_text(data / "standalone.json");
    ASSERT_FALSE(patch.empty()) << read_file(data / "standalone.json");
    std::size_t modules = 0;
    for (auto p = patch.find("\"kind\""); p != std::string::npos; p = patch.find("\"kind\"", p + 1))
        ++modules;
    EXPECT_EQ(modules, 1u) << patch;
}

// A new user's road to a sample, never told where the samples are: a WAV file
// in the data folder's samples/ shows in a Sampler's chooser, chosen it plays
// from a key; another samples folder chosen in Settings (the folder dialog a
// stand-in that answers at once) replaces the chooser's entries, and its
// sample plays; a third folder without that sample takes its waveform from
// the picture; the session keeps the choice.
TEST_F(Program, ASamplerChoosesAndPlaysTheSamplesOfTheFolderInSettings) {
    SKIP_WITHOUT_DISPLAY();
    const fs::path other = dir / "other samples";
    ASSERT_TRUE(
        kel_testing::write_tone(data / "samples" / "Kick.wav", {.hertz = 220, .amplitude = 0.9}));
    ASSERT_TRUE(kel_testing::write_tone(other / "Snare.wav", {.hertz = 660, .amplitude = 0.9}));
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // The stand-in dialog answers with the folder written in `answer`.
    const fs::path answer = dir / "answer";
    std::ofstream(bin / "zenity") << "#!/bin/sh\ncat '" << answer.string() << "'\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    env["PATH"] = bin.string() + ":" + env["PATH"];
    // A voice of a Sampler without samples into the output.
    keep_patch(R"({"name":"Kick","modules":[{"kind":"kel/Sampler","id":1},)"
               R"({"kind":"kel/Out","id":2}],"cables":[)"
               R"({"from":1,"from_port":0,"to":2,"to_port":0},)"
               R"({"from":1,"from_port":1,"to":2,"to_port":1}]})");
    X x;
    Launched r;
    const auto w = open_on(x, "Kel File Out", r);
    ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
    ASSERT_EQ(x.size(*w), (std::pair{1200, 600}));
    const std::string id = std::to_string(*w);
    const auto click = [&](int px, int py) {
        std::system(("xdotool mousemove --window " + id + " " + std::to_string(px) + " " +
                     std::to_string(py) + " click 1")
                        .c_str());
    };
    // At 1200 × 600 in the patch view: the Sampler's picture, its chooser
    // (under the picture, over the panel) and the chooser's first entry.
    const std::pair<int, int> picture{220, 165}, entry{62, 221};
    const auto chooser = [&] { return x.pixels(*w, 45, 195, 350, 65); };
    // Whether the output's left side plays a tone near `hertz` since `seen`
    // (bytes of the output file read so far): its first loud 0.1 s.
    std::uintmax_t seen = 0;
    const auto plays = [&](double hertz) {
        std::ifstream in(raw, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(seen));
        const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        seen += out.size() / 4 * 4;
        std::vector<std::int16_t> left;
        for (std::size_t i = 0; i + 4 <= out.size(); i += 4) {
            std::int16_t v;
            std::memcpy(&v, out.data() + i, 2);
            left.push_back(v);
        }
        const auto loud = std::find_if(left.begin(), left.end(),
                                       [](std::int16_t v) { return std::abs(v) > 1000; });
        if (left.end() - loud < 4800)
            return false;
        std::size_t crossings = 0;
        for (auto i = loud + 1; i < loud + 4800; ++i)
            crossings += (*(i - 1) < 0) != (*i < 0);
        return std::abs(static_cast<double>(crossings) / 2.0 / 0.1 - hertz) < hertz * 0.1;
    };
    // Opens the chooser, takes its first entry, and strikes a key until that
    // entry's tone sounds; the folder that the chooser lists may follow a
    // choice in Settings a moment later, so all of it is tried again until
    // then.
    const auto choose_and_play = [&](double hertz) {
        return wait_until([&] {
            std::system("xdotool key Escape");
            click(330, 33); // the patch view
            const std::vector<unsigned long> closed = chooser();
            click(picture.first, picture.second);
            if (!wait_until([&] { return chooser() != closed; }, 3s))
                return false;
            click(entry.first, entry.second);
            click(800, 450); // the keys to the editor
            return wait_until(
                [&] {
                    std::system("xdotool keyup a keydown a");
                    return plays(hertz);
                },
                5s);
        });
    };
    ASSERT_TRUE(choose_and_play(220.0)) << "Kick.wav never played";
    std::system("xdotool keyup a");

    // Settings, Samples, Choose…: the stand-in dialog answers with `folder`,
    // until the settings hold it.
    const auto choose_folder = [&](const fs::path& folder) {
        std::ofstream(answer) << folder.string() << "\n";
        return open_settings(x, *w) && wait_until([&] {
                   click(1053, 278);
                   return wait_until(
                       [&] {
                           return read_file(data / "settings.json").find(folder.string()) !=
                                  std::string::npos;
                       },
                       3s);
               });
    };
    ASSERT_TRUE(choose_folder(other)) << read_file(data / "settings.json");
    EXPECT_TRUE(choose_and_play(660.0)) << "Snare.wav never played";
    std::system("xdotool keyup a");

    // A folder without Snare.wav: the picture stops showing its waveform.
    const fs::path bare = dir / "bare samples";
    fs::create_directories(bare);
    const auto drawn = [&] {
        return x.pixels(*w, picture.first - 60, picture.second - 12, 120, 24);
    };
    std::system("xdotool key Escape");
    click(330, 33);
    click(800, 450); // away from the picture: no hover
    std::vector<unsigned long> waveform = drawn();
    wait_until([&] {
        std::this_thread::sleep_for(300ms);
        return std::exchange(waveform, drawn()) == waveform;
    });
    ASSERT_TRUE(choose_folder(bare)) << read_file(data / "settings.json");
    std::system("xdotool key Escape");
    click(800, 450);
    EXPECT_TRUE(wait_until([&] { return drawn() != waveform; }))
        << "the picture still shows the sample the folder no longer holds";
    x.close(*w);
    ASSERT_EQ(finish(), 0) << read_file(r.err);
    const std::string patch = saved_patch_text(data / "standalone.json");
    EXPECT_NE(patch.find(R"("Snare.wav")"), std::string::npos) << patch;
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

    // A dialog that waits for the user ends with the program on SIGTERM, on
    // SIGHUP (its terminal closed) and on SIGQUIT (Ctrl+\ there): what it
    // started ends with it.
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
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

// The text of an X selection ("clipboard", the system clipboard, or
// "primary") as another program reads it; empty when there is none or its
// owner doesn't answer within 5 s.
std::string selection_text(const std::string& which = "clipboard") {
    std::string out;
    if (FILE* p =
            ::popen(("timeout 5 xclip -o -selection " + which + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Puts `text` on an X selection (as the target `type`, when given): xclip
// serves it from the background, once the process it leaves behind has
// taken the selection, which may come a moment after xclip itself ended.
bool set_selection(const std::string& text, const std::string& which = "clipboard",
                   const std::string& type = "") {
    const std::string as = type.empty() ? "" : " -t " + type;
    FILE* p = ::popen(("xclip -i -selection " + which + as + " >/dev/null 2>&1").c_str(), "w");
    if (p == nullptr)
        return false;
    std::fwrite(text.data(), 1, text.size(), p);
    return ::pclose(p) == 0 && wait_until([&] { return selection_text(which) == text; });
}

// The program with the notes panel open, typed into and read back as a user
// and another program do: keys from xdotool, the fields' text through the
// system clipboard (Ctrl+A, Ctrl+C, read by xclip).
struct Typing : Program {
    std::optional<X> x;
    Launched r;
    std::string id;

    // At 1200 × 600: the notes field, the title bar's Patch button, the title
    // of the default patch's Out2 module, the body of its Keyboard module (off
    // its jacks and cables), and an empty spot of the voice area.
    static constexpr std::pair<int, int> notes{600, 540}, patch_button{330, 33},
        out2_title{575, 253}, keyboard_body{100, 145}, empty_spot{1000, 380};

    void SetUp() override {
        Program::SetUp();
        if (std::system("command -v xclip >/dev/null") != 0)
            GTEST_SKIP() << "no xclip";
    }

    bool open() {
        use_output("Kel Null Out");
        std::ofstream(data / "settings.json")
            << R"({"standalone":{"output":"Kel Null Out","input":null,"midi":"none"},)"
               R"("notes_open":true,"keyboard_open":false,"no_update_check":true})";
        x.emplace();
        r = start();
        const auto w = x->wait_for(r.pid);
        if (!w || !wait_until([&] { return log_has("Started with"); }))
            return false;
        id = std::to_string(*w);
        // A user clicks once the window shows the notes; a click sent before
        // its first picture may come before the window takes input.
        return wait_until([&] {
            const auto field = x->pixels(*w, notes.first - 200, notes.second - 10, 400, 20);
            return !field.empty() &&
                   std::count(field.begin(), field.end(), 0ul) < std::ssize(field) / 10;
        });
    }
    void xdotool(const std::string& args) { std::system(("xdotool " + args).c_str()); }
    void move_to(std::pair<int, int> at, const std::string& then = "") {
        xdotool("mousemove --window " + id + " " + std::to_string(at.first) + " " +
                std::to_string(at.second) + " " + then);
    }

    // What the focused field holds: its text copied, read once the program
    // has taken the selection over from a marker put there first. A copy
    // takes both selections; the marker goes on the primary one, which no
    // paste reads. None when nothing was copied.
    std::optional<std::string> field_text() {
        if (!set_selection("(marker)", "primary"))
            return std::nullopt;
        xdotool("key ctrl+a ctrl+c");
        std::string got;
        if (!wait_until(
                [&] { return (got = selection_text("primary")) != "(marker)" && !got.empty(); },
                20s))
            return std::nullopt;
        return got;
    }
    // Clears the focused field and types `keys` (xdotool's names) into it
    // at once, or while the program stands still for 0.3 s; what it holds
    // then. Keys that copy or cut are seen to have taken the selections
    // before the field is read: the read's own marker would be lost to them.
    std::optional<std::string> typed(const std::string& keys, bool stalled) {
        xdotool("key ctrl+a BackSpace");
        const bool copies =
            keys.find("ctrl+c") != std::string::npos || keys.find("ctrl+x") != std::string::npos;
        if (copies && !set_selection("(before)", "primary"))
            return std::nullopt;
        if (stalled)
            ::kill(r.pid, SIGSTOP);
        xdotool("key --delay 0 " + keys);
        if (stalled) {
            std::this_thread::sleep_for(300ms);
            ::kill(r.pid, SIGCONT);
        }
        if (copies && !wait_until([&] {
                const std::string now = selection_text("primary");
                return now != "(before)" && !now.empty();
            }))
            return std::nullopt;
        return field_text();
    }
    // Into the notes field, once the window shows it.
    bool focus_notes() {
        return wait_until([&] {
            move_to(notes, "click 1");
            return typed("r e a d y", false) == "ready";
        });
    }
    // The patch view with the Keyboard chosen, once a copy of it reaches
    // the clipboard.
    bool choose_keyboard() {
        return wait_until([&] {
            xdotool("key Escape");
            move_to(patch_button, "click 1");
            move_to(keyboard_body, "click 1");
            set_selection("(marker)");
            xdotool("key ctrl+c");
            return wait_until(
                [&] { return selection_text().find("custom/Keyboard") != std::string::npos; }, 5s);
        });
    }
    // A module clip of another program: an OscSine.
    static constexpr const char* other_clip =
        R"({"kelvane_modules":1,"patch":{"name":"","modules":[)"
        R"({"kind":"custom/OscSine","id":1,"pos":[3,0]}],)"
        R"("cables":[],"morphs":[],"variations":[]}})";
    // The patch view, and the rename field of Out2 opened by a double-click,
    // holding its name (`name` once it was renamed).
    bool rename_out2(const std::string& name = "Out2") {
        return wait_until([&] {
            xdotool("key Escape");
            move_to(patch_button, "click 1");
            move_to(out2_title, "click --repeat 2 --delay 80 1");
            return field_text() == name;
        });
    }
};

// Keys typed at once, or while the program stands still, land in the notes
// field and in a module's name in the order typed, Enter, BackSpace, the
// arrows, Delete, Shift and pastes from the clipboard among the letters. A
// paste right after a copy or a cut pastes what was just copied, not what
// the clipboard held, also behind keys the frames take seconds over; a
// clipboard holding a picture alone pastes nothing.
TEST_F(Typing, KeysLandInTheFieldsInTheOrderTyped) {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
    ASSERT_TRUE(focus_notes());
    struct Case {
        const char* keys;
        std::string clipboard; // as the target `type`, when given
        const char* want;
        const char* type = "";
    };
    const std::string picture = "\x89PNG\r\n\x1a\n";
    // Each arrow key takes a frame to go down and one to go up.
    std::string long_copy = "a b c";
    for (int i = 0; i < 300; ++i)
        long_copy += " Left";
    long_copy += " ctrl+a ctrl+c End ctrl+v";
    const Case notes_cases[] = {
        {"w Return a b BackSpace c Return shift+l i n e 2", "", "w\nac\nLine2"},
        {"a b c Left Left Delete x End y", "", "axcy"},
        {"a ctrl+v b Return c", "pasted\nlines", "apasted\nlinesb\nc"},
        {"a b c ctrl+a ctrl+c End ctrl+v", "zzz", "abcabc"},
        {long_copy.c_str(), "zzz", "abcabc"},
        {"A b C shift+Home ctrl+x D ctrl+End ctrl+v", "zzz", "DAbC"},
        {"a ctrl+v b", picture, "ab", "image/png"},
    };
    const Case name_cases[] = {
        {"a b BackSpace c d BackSpace BackSpace x y", "", "axy"},
        {"o u t ctrl+a ctrl+c End ctrl+v", "zzz", "outout"},
    };
    const auto type_each = [&](std::span<const Case> cases) {
        for (const bool stalled : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.keys) + (stalled ? ", stalled" : ""));
                if (!c.clipboard.empty()) {
                    ASSERT_TRUE(set_selection(c.clipboard, "clipboard", c.type));
                }
                EXPECT_EQ(typed(c.keys, stalled), c.want);
            }
        }
    };
    type_each(notes_cases);
    ASSERT_TRUE(rename_out2());
    type_each(name_cases);
    xdotool("key Escape");
    x->close(static_cast<Window>(std::stoul(id)));
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// Two clicks on a module's title 100 ms apart by the X server's clock rename
// it, however late the program handles the second: the program stood still
// from just after the first until half a second later. The framework ties
// the server's clock to its own when it handles its first pointer event,
// here one that waited a second for the program.
TEST_F(Typing, ADoubleClickHeldUpByAStallRenames) {
    SKIP_WITHOUT_DISPLAY();
    int events = 0, error = 0, major = 0, minor = 0;
    X own;
    ASSERT_NE(own.d, nullptr);
    if (!XTestQueryExtension(own.d, &events, &error, &major, &minor))
        GTEST_SKIP() << "no XTEST on the display";
    // The pointer stays off the window until the program stands still.
    XWarpPointer(own.d, None, DefaultRootWindow(own.d), 0, 0, 0, 0,
                 DisplayWidth(own.d, DefaultScreen(own.d)) - 1,
                 DisplayHeight(own.d, DefaultScreen(own.d)) - 1);
    XSync(own.d, False);
    ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
    ::kill(r.pid, SIGSTOP);
    move_to(empty_spot);
    std::this_thread::sleep_for(1s);
    ::kill(r.pid, SIGCONT);
    ASSERT_TRUE(rename_out2());

    for (const auto stall : {50ms, 250ms, 600ms}) {
        SCOPED_TRACE(std::to_string(stall.count()) + " ms still");
        xdotool("key Escape");
        move_to(empty_spot, "click 1");
        move_to(out2_title);
        XSync(own.d, False);
        // The server holds the second press back 100 ms by its own clock.
        XTestFakeButtonEvent(own.d, 1, True, CurrentTime);
        XTestFakeButtonEvent(own.d, 1, False, CurrentTime);
        XTestFakeButtonEvent(own.d, 1, True, 100);
        XTestFakeButtonEvent(own.d, 1, False, CurrentTime);
        XFlush(own.d);
        std::this_thread::sleep_for(70ms);
        ::kill(r.pid, SIGSTOP);
        std::this_thread::sleep_for(30ms + stall);
        ::kill(r.pid, SIGCONT);
        XSync(own.d, False);
        EXPECT_EQ(field_text(), "Out2") << "no rename";
    }
    xdotool("key Escape");
    x->close(static_cast<Window>(std::stoul(id)));
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// Keys typed right after the double-click that opens a field land whole in
// it, the clicks, the keys and Enter sent at once or while the program stands
// still: a name typed into Out2's title is its name when the title is
// double-clicked again, and "ex" typed into the add menu's search adds the
// module it finds first, Expr.
TEST_F(Typing, KeysTypedRightAfterTheDoubleClickThatOpensAFieldLandInIt) {
    SKIP_WITHOUT_DISPLAY();
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled ? "while the program stands still" : "at once");
        fs::remove(data / "standalone.json");
        fs::remove(log);
        ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
        ASSERT_TRUE(rename_out2()) << "the patch view shows";
        xdotool("key Escape");
        const auto double_click_then = [&](std::pair<int, int> at, const std::string& keys) {
            if (stalled) {
                ::kill(r.pid, SIGSTOP);
                ASSERT_TRUE(wait_until([&] { return state_of(r.pid) == 'T'; }));
            }
            move_to(at, "click --repeat 2 --delay 80 1 key --delay 0 " + keys);
            if (stalled) {
                std::this_thread::sleep_for(300ms);
                ::kill(r.pid, SIGCONT);
            }
        };
        double_click_then(out2_title, "z e d Return");
        EXPECT_TRUE(rename_out2("zed"));
        xdotool("key Escape");
        double_click_then(empty_spot, "e x Return");
        x->close(static_cast<Window>(std::stoul(id)));
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        const std::string patch = saved_patch_text(data / "standalone.json");
        EXPECT_NE(patch.find("\"kel/Expr\""), std::string::npos) << patch;
    }
}

// A drag on Macro 1's dial with Shift held for its first moves and let go
// before its last ones turns the dial as Shift was when each move was made,
// 1400 points the whole range with Shift held and 220 without: made paced
// (one xdotool call an event) or while the program stands still, so that the
// whole drag reaches the window at once.
TEST_F(Program, AShiftDragLetGoMidwayLandsAtThePacedValueHoweverItArrives) {
    SKIP_WITHOUT_DISPLAY();
    // From the dial at 1200 × 600, at 0.5: 70 points up with Shift, then 20.
    std::vector<std::string> drag{"keydown shift", "mousedown 1"};
    drag.insert(drag.end(), 7, "mousemove_relative -- 0 -10");
    drag.emplace_back("keyup shift");
    drag.insert(drag.end(), 2, "mousemove_relative -- 0 -10");
    drag.emplace_back("mouseup 1");
    const double ends = 0.5 + 70.0 / 1400.0 + 20.0 / 220.0;
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled ? "made while the program stood still" : "paced");
        fs::remove(data / "standalone.json");
        X x;
        Launched r;
        const auto w = open_on(x, "Kel Null Out", r);
        ASSERT_TRUE(w) << read_file(r.err) << read_file(log);
        ASSERT_TRUE(wait_until([&] { return x.drawn_to_edges(*w); }));
        std::system(("xdotool mousemove --window " + std::to_string(*w) + " 77 122").c_str());
        if (stalled) {
            ::kill(r.pid, SIGSTOP);
            ASSERT_TRUE(wait_until([&] { return state_of(r.pid) == 'T'; }));
            std::string all = "xdotool";
            for (const std::string& step : drag)
                all += " " + step;
            std::system(all.c_str());
            ::kill(r.pid, SIGCONT);
        } else {
            for (const std::string& step : drag)
                std::system(("xdotool " + step).c_str());
        }
        x.close(*w);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
        const std::string state = read_file(data / "standalone.json");
        const std::string macro1 = R"("morph1":{"f32":)";
        const std::size_t at = state.find(macro1);
        ASSERT_NE(at, std::string::npos) << state;
        EXPECT_NEAR(std::strtod(state.c_str() + at + macro1.size(), nullptr), ends, 1e-4);
    }
}

// The test's X server of its own, for a test that changes the keyboard's
// layout: the program, xdotool and xclip go there while it lives. A
// connection stays open all along, as the server forgets the layout when its
// last client goes; the test's connections end before the server.
struct LayoutDisplay {
    Typing& typing;
    kel_testing::OwnDisplay server;
    std::string before = std::getenv("DISPLAY");
    std::optional<X> keep;

    explicit LayoutDisplay(Typing& t) : typing(t) {
        if (server.display.empty())
            return;
        keep.emplace(server.display.c_str());
        ::setenv("DISPLAY", server.display.c_str(), 1);
        typing.env["DISPLAY"] = server.display;
    }
    ~LayoutDisplay() {
        typing.x.reset();
        keep.reset();
        ::setenv("DISPLAY", before.c_str(), 1);
        typing.env["DISPLAY"] = before;
    }
};

// Dead keys under a German layout compose in the notes field as in the
// desktop's other fields, typed at once or while the program stands still,
// in their places among the keys around them; a key that doesn't go on with
// a dead key types nothing, BackSpace takes a dead key back, and Escape acts
// as itself.
TEST_F(Typing, DeadKeysCompose) {
    SKIP_WITHOUT_DISPLAY();
    if (std::system("command -v setxkbmap >/dev/null") != 0)
        GTEST_SKIP() << "no setxkbmap";
    LayoutDisplay own(*this);
    ASSERT_FALSE(own.server.display.empty()) << "no X server of the test's own started";
    if (std::system("setxkbmap de") != 0)
        GTEST_SKIP() << "no German layout";
    ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
    ASSERT_TRUE(focus_notes());
    const struct {
        const char* keys;
        const char* want;
    } cases[] = {
        {"dead_acute e", "\xc3\xa9"},
        {"a dead_grave e b dead_acute shift+e", "a\xc3\xa8"
                                                "b\xc3\x89"},
        {"dead_circumflex o space dead_acute dead_acute", "\xc3\xb4 \xc2\xb4"},
        {"dead_acute x y", "y"},
        {"w dead_acute BackSpace e", "we"},
    };
    for (const bool stalled : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.keys) + (stalled ? ", stalled" : ""));
            EXPECT_EQ(typed(c.keys, stalled), std::string(c.want));
        }
    }
    // Escape after a dead key does what it does alone: the field lets the
    // keys go, and x goes elsewhere; y goes in once the field is clicked.
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled ? "Escape, stalled" : "Escape");
        xdotool("key ctrl+a BackSpace");
        if (stalled)
            ::kill(r.pid, SIGSTOP);
        xdotool("key --delay 0 w dead_acute Escape x");
        if (stalled) {
            std::this_thread::sleep_for(300ms);
            ::kill(r.pid, SIGCONT);
        }
        move_to(notes, "click 1");
        xdotool("key y");
        EXPECT_EQ(field_text(), "wy");
    }
    x->close(static_cast<Window>(std::stoul(id)));
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// Keys typed behind a paste whose clipboard owner never answers reach the
// notes field when the program is asked to end during the wait, typed at
// once or while it stands still: the paste pastes nothing, and the state
// saved at the end holds the keys, as the field shows when the program
// starts again.
TEST_F(Typing, KeysBehindAPasteLandWhenTheProgramEnds) {
    SKIP_WITHOUT_DISPLAY();
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled ? "stalled" : "at once");
        ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
        ASSERT_TRUE(focus_notes());
        xdotool("key ctrl+a BackSpace");
        {
            const kel_testing::SilentClipboardOwner silent;
            ASSERT_TRUE(silent.owns());
            if (stalled)
                ::kill(r.pid, SIGSTOP);
            xdotool("key --delay 0 a b ctrl+v c d");
            ::kill(r.pid, SIGTERM);
            if (stalled)
                ::kill(r.pid, SIGCONT);
            ASSERT_EQ(finish(), 0) << read_file(r.err);
        }
        ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
        std::optional<std::string> got;
        EXPECT_TRUE(wait_until([&] {
            move_to(notes, "click 1");
            return (got = field_text()).has_value();
        }));
        EXPECT_EQ(got, "abcd");
        ::kill(r.pid, SIGTERM);
        EXPECT_EQ(finish(), 0) << read_file(r.err);
    }
}

// A name still being typed into the rename field when the program ends is
// the module's name in the state it saves, as the field shows when the
// program starts again, whichever way it ends: its window's close button,
// SIGTERM or SIGINT. The keys are typed with the program standing still,
// and the end asked for before it goes on.
TEST_F(Typing, ANameBeingTypedIsKeptWhenTheProgramEnds) {
    SKIP_WITHOUT_DISPLAY();
    const struct {
        const char* road;
        std::function<void(Typing&)> end;
        const char* keys;
        const char* name;
    } roads[] = {
        {"the close button", [](Typing& t) { t.x->close(static_cast<Window>(std::stoul(t.id))); },
         "L e a d 1", "Lead1"},
        {"SIGTERM", [](Typing& t) { ::kill(t.r.pid, SIGTERM); }, "L e a d 2", "Lead2"},
        {"SIGINT", [](Typing& t) { ::kill(t.r.pid, SIGINT); }, "L e a d 3", "Lead3"},
    };
    std::string name = "Out2";
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
        ASSERT_TRUE(rename_out2(name));
        xdotool("key ctrl+a BackSpace");
        ::kill(r.pid, SIGSTOP);
        xdotool(std::string("key --delay 0 ") + road.keys);
        road.end(*this);
        ::kill(r.pid, SIGCONT);
        ASSERT_EQ(finish(), 0) << read_file(r.err);
        name = road.name;
    }
    ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
    EXPECT_TRUE(rename_out2(name));
    xdotool("key Escape");
    x->close(static_cast<Window>(std::stoul(id)));
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// A press held still for 0.8 s and then dragged over LevMult and Out2 pulls a
// lasso that selects them, and the same drag made at once pans and leaves the
// Keyboard selected, by the X server's times of the gesture, with the program
// standing still all through it and a second after. What is selected then is
// copied.
TEST_F(Typing, AHeldPressIsTimedByTheServerWhileTheProgramStandsStill) {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
    // The Keyboard selected and copied; then the gesture, and what it leaves
    // selected, copied.
    const auto copied = [&](std::optional<std::string> gesture,
                            std::chrono::milliseconds deadline = kel_testing::wait_deadline) {
        std::string got;
        move_to(keyboard_body, "click 1");
        if (gesture) {
            move_to(empty_spot);
            ::kill(r.pid, SIGSTOP);
            xdotool("mousedown 1 " + *gesture +
                    " mousemove 900 330 mousemove 800 280 "
                    "mousemove 700 230 mouseup 1");
            std::this_thread::sleep_for(1s);
            ::kill(r.pid, SIGCONT);
        }
        set_selection("(marker)", "primary");
        xdotool("key ctrl+c");
        wait_until([&] { return (got = selection_text("primary")) != "(marker)"; }, deadline);
        return got;
    };
    // Tried again until the window shows the patch view.
    ASSERT_TRUE(wait_until([&] {
        xdotool("key Escape");
        move_to(patch_button, "click 1");
        return copied(std::nullopt, 5s).find("custom/Keyboard") != std::string::npos;
    }));
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "at once");
        const std::string got = copied(held ? "sleep 0.8" : "");
        EXPECT_EQ(got.find("custom/LevMult") != std::string::npos, held) << got;
        EXPECT_EQ(got.find("custom/Out2") != std::string::npos, held) << got;
        EXPECT_EQ(got.find("custom/Keyboard") != std::string::npos, !held) << got;
    }
    x->close(static_cast<Window>(std::stoul(id)));
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// A module clip that another program put on the system clipboard pastes, even
// while the program's own clip holds another module: the paste takes the
// system clipboard's text.
TEST_F(Typing, AModuleClipFromAnotherProgramPastes) {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
    // The program's own clip: the Keyboard.
    ASSERT_TRUE(choose_keyboard());
    ASSERT_TRUE(set_selection(other_clip));
    move_to(empty_spot);
    xdotool("key ctrl+v");
    // The paste has landed once a copy made after it holds the new module.
    EXPECT_TRUE(wait_until([&] {
        move_to(empty_spot, "click 1");
        set_selection("(marker)", "primary");
        xdotool("key ctrl+a ctrl+c");
        std::string copied;
        return wait_until([&] { return (copied = selection_text("primary")) != "(marker)"; }, 5s) &&
               copied.find("custom/OscSine") != std::string::npos;
    }));
    x->close(static_cast<Window>(std::stoul(id)));
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    const std::string patch = saved_patch_text(data / "standalone.json");
    EXPECT_NE(patch.find("custom/OscSine"), std::string::npos) << patch;
    const auto keyboards = [&] {
        int n = 0;
        for (auto at = patch.find("custom/Keyboard\""); at != std::string::npos;
             at = patch.find("custom/Keyboard\"", at + 1))
            ++n;
        return n;
    }();
    EXPECT_EQ(keyboards, 1) << "the program's own clip pasted: " << patch;
}

// A module copied and pasted at once, or while the program stands still,
// pastes that module, not the module clip another program left on the
// system clipboard.
TEST_F(Typing, AModuleCopiedAndPastedAtOncePastesThatModule) {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(open()) << read_file(r.err) << read_file(log);
    const Window w = static_cast<Window>(std::stoul(id));
    ASSERT_TRUE(choose_keyboard());
    // Empty spots of the voice area, where the pastes land under the pointer.
    const std::pair<int, int> spots[] = {{880, 140}, {880, 330}};
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled ? "stalled" : "at once");
        const std::pair<int, int> spot = spots[stalled ? 1 : 0];
        move_to(keyboard_body, "click 1");
        ASSERT_TRUE(set_selection(other_clip));
        move_to(spot);
        const auto region = [&] { return x->pixels(w, spot.first, spot.second, 120, 30); };
        const std::vector<unsigned long> empty = region();
        if (stalled)
            ::kill(r.pid, SIGSTOP);
        xdotool("key --delay 0 ctrl+c ctrl+v");
        if (stalled) {
            std::this_thread::sleep_for(300ms);
            ::kill(r.pid, SIGCONT);
        }
        EXPECT_TRUE(wait_until([&] { return region() != empty; })) << "nothing pasted";
    }
    x->close(w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    const std::string patch = saved_patch_text(data / "standalone.json");
    const auto count = [&](const std::string& what) {
        int n = 0;
        for (auto at = patch.find(what); at != std::string::npos; at = patch.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("custom/Keyboard\""), 3) << patch;
    EXPECT_EQ(count("custom/OscSine"), 0) << patch;
}

// Under a window manager (openbox, on an X server of the test's own) the
// window keeps between 1120 × 580 and the screen, by the program's own
// request or by the user dragging its corner: the limits reach the manager in
// the window's size hints, and stay there whenever the window's bounds are
// set.
TEST_F(Program, AWindowManagerKeepsTheWindowWithinItsLimits) {
    SKIP_WITHOUT_DISPLAY();
    if (!kel_testing::has_openbox())
        GTEST_SKIP() << "no openbox";
    kel_testing::OwnDisplay own;
    ASSERT_TRUE(manage(own)) << "openbox didn't take a screen of the test's own";
    X x(own.display.c_str());
    Launched r;
    const auto w = open_managed(x, r);
    ASSERT_TRUE(w) << read_file(r.err);

    using Limits = std::pair<std::pair<int, int>, std::pair<int, int>>;
    const auto limits = [&] {
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWMNormalHints(x.d, *w, &hints, &supplied) ||
            (hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize))
            return Limits{};
        return Limits{{hints.min_width, hints.min_height}, {hints.max_width, hints.max_height}};
    };
    const std::pair<int, int> least{1120, 580}, most{1920, 1200};
    EXPECT_EQ(limits(), (Limits{least, most}));
    ASSERT_TRUE(wait_until([&] { return x.size(*w) == std::pair<int, int>{1200, 600}; }));

    // The program asks for less, and for more than the screen (as xdotool's
    // windowsize does).
    for (const auto& [asked, kept] :
         {std::pair{std::pair{900, 500}, least}, std::pair{std::pair{32767, 32767}, most}}) {
        XResizeWindow(x.d, *w, static_cast<unsigned>(asked.first),
                      static_cast<unsigned>(asked.second));
        XSync(x.d, False);
        EXPECT_TRUE(wait_until([&] { return x.size(*w) == kept; }, 10s))
            << x.size(*w).first << " × " << x.size(*w).second;
    }

    // The user drags its corner up and left with Alt and the right button
    // (openbox's resize), from 1300 × 700.
    XResizeWindow(x.d, *w, 1300, 700);
    XSync(x.d, False);
    ASSERT_TRUE(wait_until([&] { return x.size(*w) == std::pair<int, int>{1300, 700}; }));
    EXPECT_EQ(limits(), (Limits{least, most})) << "the hints after the window's bounds were set";
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(x.d, *w, DefaultRootWindow(x.d), 0, 0, &left, &top, &child);
    const int right = left + 1300 - 20, bottom = top + 700 - 20;
    std::system(("DISPLAY=" + own.display + " xdotool mousemove " + std::to_string(right) + " " +
                 std::to_string(bottom) + " keydown alt mousedown 3 sleep 0.2 mousemove " +
                 std::to_string(right - 200) + " " + std::to_string(bottom - 150) +
                 " sleep 0.2 mousemove " + std::to_string(right - 500) + " " +
                 std::to_string(bottom - 400) + " sleep 0.3 mouseup 3 keyup alt")
                    .c_str());
    EXPECT_TRUE(wait_until([&] { return x.size(*w) == least; }, 10s))
        << x.size(*w).first << " × " << x.size(*w).second;

    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
}

// Started under a window manager that sets the work area (openbox), the
// program starts no child process: the framework used to fork it to ask the
// desktop's settings for the display's scale (in the plug-in, it forked the
// host). Every child process the program starts is written down by a library
// preloaded into it.
TEST_F(Program, UnderAWindowManagerItStartsNoChildProcess) {
    SKIP_WITHOUT_DISPLAY();
    if (!kel_testing::has_openbox())
        GTEST_SKIP() << "no openbox";
    const fs::path children = dir / "children.txt";
    ASSERT_TRUE(kel_testing::child_log_works(KEL_CHILD_LOG_LIBRARY, children))
        << "the preloaded library writes nothing down";
    kel_testing::OwnDisplay own;
    ASSERT_TRUE(manage(own)) << "openbox didn't take a screen of the test's own";
    for (const std::string& entry :
         kel_testing::child_log_environment(KEL_CHILD_LOG_LIBRARY, children)) {
        const auto eq = entry.find('=');
        env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    X x(own.display.c_str());
    Launched r;
    const auto w = open_managed(x, r);
    ASSERT_TRUE(w) << read_file(r.err);
    EXPECT_TRUE(wait_until([&] { return x.drawn_to_edges(*w); })) << "the editor never drew";
    x.close(*w);
    EXPECT_EQ(finish(), 0) << read_file(r.err);
    EXPECT_EQ(kel_testing::child_log_text(children), "");
}

} // namespace
