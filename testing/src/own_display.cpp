/*
 * Runs a private Xvfb server and, when asked, an openbox window manager on it. The constructor
 * starts the server and learns its display number through a pipe; manage() needs that number,
 * passes it to openbox in the environment and waits until openbox has announced itself; end()
 * stops both. The process numbers kept in the object link these steps.
 */
#include "kel_testing/own_display.hpp"

#include "kel_testing/wait.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace kel_testing {

namespace {

// Starts a program with no input and its output dropped, `extra` (when not
// -1) as its descriptor 3; -1 when it can't start.
pid_t quiet(std::vector<const char*> argv, char** envp, int extra = -1) {
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (extra >= 0)
        posix_spawn_file_actions_adddup2(&fa, extra, 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv.data()), envp) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits after the signal so that no zombie is left, and resets the number so that a second call
// does nothing.
void stop(pid_t& pid) {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Whether the root window of the display holds the property.
bool root_has(Display* d, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 4, False,
                       AnyPropertyType, &type, &format, &n, &after, &data);
    if (data != nullptr)
        XFree(data);
    return n > 0;
}

} // namespace

OwnDisplay::OwnDisplay() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    pid = quiet({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"},
                environ, ends[1]);
    ::close(ends[1]);
    // It writes its display's number once it serves.
    std::string number;
    char c = 0;
    // Ends at the newline, or at end of file if the server dies first, which needs this process's
    // write end closed already. Reading 42 and a newline gives display :42.
    while (pid > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(ends[0]);
    if (!number.empty())
        display = ":" + number;
}

bool OwnDisplay::manage() {
    if (display.empty() || !has_openbox())
        return false;
    std::vector<std::string> text{"DISPLAY=" + display};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            text.emplace_back(*e);
    std::vector<char*> envp;
    // Pointers are taken only once text is complete, since growing the vector would move its
    // strings.
    for (std::string& s : text)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    manager = quiet({"openbox"}, envp.data());
    Display* d = XOpenDisplay(display.c_str());
    // If only the connection fails, openbox is left running for end() to stop.
    if (manager <= 0 || d == nullptr) {
        if (d != nullptr)
            XCloseDisplay(d);
        return false;
    }
    const bool managed = wait_until(
        [&] { return root_has(d, "_NET_SUPPORTING_WM_CHECK") && root_has(d, "_NET_WORKAREA"); });
    XCloseDisplay(d);
    return managed;
}

void OwnDisplay::end() {
    // The manager goes first, while the display it is connected to still exists.
    stop(manager);
    stop(pid);
}

bool has_openbox() {
    return std::system("command -v openbox >/dev/null") == 0;
}

} // namespace kel_testing
