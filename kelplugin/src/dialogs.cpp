#include "kelplugin/dialogs.hpp"

#include "spawn.hpp"

#include "rovivev/process_end.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <mutex>
#include <stop_token>
#include <utility>

namespace kelplugin::dialogs {

namespace fs = std::filesystem;

// The dialogs that are open, each a process group, with their owners. Made
// once and never destroyed: dialog threads may outlive the process's static
// objects.
struct Running {
    std::mutex lock;
    std::vector<std::pair<const Owner*, pid_t>> open;
    std::atomic<bool> all_ended{false};
    // A process that ends takes its dialogs with it, before it waits for the
    // threads that wait for them.
    std::stop_callback<std::function<void()>> at_end{rovivev::process_end::stop_token(),
                                                     [this] { end_every(); }};

    static Running& get() {
        static Running* const running = new Running;
        return *running;
    }

    static void kill_group(pid_t group) { ::kill(-group, SIGKILL); }

    // Keeps the dialog's group for its owner to end; when the owner has
    // already ended, the group is killed at once and false given.
    bool adopt(const Owner& owner, pid_t group) {
        std::lock_guard guard(lock);
        if (owner.ended_.load() || all_ended.load()) {
            kill_group(group);
            return false;
        }
        open.emplace_back(&owner, group);
        return true;
    }

    void end_every() {
        std::lock_guard guard(lock);
        all_ended.store(true);
        for (const auto& o : open)
            kill_group(o.second);
    }

    // Called once the dialog has ended but before it is reaped: until then its
    // number cannot go to another process, so ending the owner never hits one.
    void let_go(pid_t group) {
        std::lock_guard guard(lock);
        std::erase_if(open, [&](const auto& o) { return o.second == group; });
    }
};

void Owner::end() {
    Running& r = Running::get();
    std::lock_guard guard(r.lock);
    ended_.store(true);
    for (const auto& [owner, group] : r.open)
        if (owner == this)
            Running::kill_group(group);
}

bool Owner::ended() const {
    return ended_.load() || Running::get().all_ended.load();
}

void end_all() {
    Running::get().end_every();
}

namespace {

// Waits until the child has ended, leaving it to be reaped.
void wait_for_end(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
}

// Runs a chooser for its owner and returns what it printed, or none when it
// could not start, failed, was cancelled or its owner ended.
std::optional<std::string> ask(Owner& owner, const std::vector<std::string>& argv, bool& started) {
    started = false;
    if (owner.ended()) {
        // Nothing is asked, and nothing else tried.
        started = true;
        return std::nullopt;
    }
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return std::nullopt;
    Spawned s = spawn(argv, pipe_ends[1], true);
    ::close(pipe_ends[1]);
    if (s.pid < 0) {
        ::close(pipe_ends[0]);
        return std::nullopt;
    }
    started = true;
    Running& running = Running::get();
    const bool kept = running.adopt(owner, s.pid);
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(pipe_ends[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    wait_for_end(s.pid);
    if (kept)
        running.let_go(s.pid);
    int status = 0;
    while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (owner.ended() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    if (out.empty())
        return std::nullopt;
    return out;
}

// Tries zenity, then kdialog.
Picked choose(Owner& owner, const std::vector<std::string>& zenity,
              const std::vector<std::string>& kdialog) {
    bool started = false;
    auto answer = ask(owner, zenity, started);
    if (!started)
        answer = ask(owner, kdialog, started);
    if (!started)
        return {std::nullopt, false};
    if (!answer)
        return {};
    return {fs::path(*answer)};
}

std::string patterns(const Filter& f, const char* separator) {
    std::string out;
    for (const std::string& e : f.extensions) {
        if (!out.empty())
            out += separator;
        out += "*." + e;
    }
    return out;
}

// The filters as zenity's options and kdialog's one filter argument.
void add_filters(const std::vector<Filter>& filters, std::vector<std::string>& zenity,
                 std::vector<std::string>& kdialog) {
    std::string kfilter;
    for (const Filter& f : filters) {
        zenity.push_back("--file-filter=" + f.name + " | " + patterns(f, " "));
        if (!kfilter.empty())
            kfilter += "\n";
        kfilter += f.name + " (" + patterns(f, " ") + ")";
    }
    if (!filters.empty())
        kdialog.push_back(kfilter);
}

} // namespace

Picked pick_folder(Owner& owner, const std::string& title, const std::optional<fs::path>& start) {
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--directory",
                                       "--title=" + title};
    std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getexistingdirectory"};
    if (start) {
        zenity.push_back("--filename=" + (*start / "").string());
        kdialog.push_back(start->string());
    }
    return choose(owner, zenity, kdialog);
}

Picked pick_file(Owner& owner, const std::string& title, const std::vector<Filter>& filters,
                 const std::optional<fs::path>& start) {
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--title=" + title};
    std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getopenfilename",
                                        start ? start->string() : std::string()};
    if (start)
        zenity.push_back("--filename=" + (*start / "").string());
    add_filters(filters, zenity, kdialog);
    return choose(owner, zenity, kdialog);
}

Picked pick_save(Owner& owner, const std::string& title, const std::string& suggested,
                 const std::optional<fs::path>& start, const std::vector<Filter>& filters) {
    const fs::path at = start ? *start / suggested : fs::path(suggested);
    std::vector<std::string> zenity = {"zenity",           "--file-selection",
                                       "--save",           "--confirm-overwrite",
                                       "--title=" + title, "--filename=" + at.string()};
    std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getsavefilename",
                                        at.string()};
    add_filters(filters, zenity, kdialog);
    return choose(owner, zenity, kdialog);
}

namespace {

// Runs a message dialog until it closes or `stop` says to end it; false when
// it could not start.
bool show(const std::vector<std::string>& argv, const std::function<bool()>& stop) {
    Spawned s = spawn(argv, -1, true);
    if (s.pid < 0)
        return false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(s.pid, &status, WNOHANG);
        if (done == s.pid || (done < 0 && errno != EINTR))
            return true;
        rovivev::process_end::checkpoint();
        if (stop && stop()) {
            ::kill(-s.pid, SIGTERM);
            while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
            }
            return true;
        }
        ::usleep(20000);
    }
}

} // namespace

void show_error(const std::string& title, const std::string& text,
                const std::function<bool()>& stop) {
    // The text is shown as it is, never read as markup.
    if (!show({"zenity", "--error", "--no-markup", "--title=" + title, "--text=" + text}, stop))
        show({"kdialog", "--title", title, "--error", text}, stop);
}

Picked load_patch_job(Owner& owner, const std::optional<fs::path>& patch_folder) {
    return pick_file(owner, "Load a patch", {{"Patches", {"pch2", "json"}}}, patch_folder);
}

Picked patch_folder_job(Owner& owner, const std::optional<fs::path>& patch_folder) {
    return pick_folder(owner, "Choose a folder of patches", patch_folder);
}

Picked folder_job(Owner& owner, const std::string& title, const std::optional<fs::path>& start) {
    std::error_code ec;
    bool usable = start && fs::is_directory(*start, ec);
    return pick_folder(owner, title, usable ? start : std::nullopt);
}

} // namespace kelplugin::dialogs
