#include "kelplugin/dialogs.hpp"

#include "spawn.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kelplugin::dialogs {

namespace fs = std::filesystem;

namespace {

// Runs a chooser and returns what it printed, or none when it could not
// start, failed or was cancelled.
std::optional<std::string> ask(const std::vector<std::string>& argv, bool& started) {
    int pipe_ends[2];
    started = false;
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return std::nullopt;
    Spawned s = spawn(argv, pipe_ends[1]);
    ::close(pipe_ends[1]);
    if (s.pid < 0) {
        ::close(pipe_ends[0]);
        return std::nullopt;
    }
    started = true;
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
    int status = 0;
    while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    if (out.empty())
        return std::nullopt;
    return out;
}

// Tries zenity, then kdialog.
Picked choose(const std::vector<std::string>& zenity, const std::vector<std::string>& kdialog) {
    bool started = false;
    auto answer = ask(zenity, started);
    if (!started)
        answer = ask(kdialog, started);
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

Picked pick_folder(const std::string& title,
                                    const std::optional<fs::path>& start) {
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--directory",
                                       "--title=" + title};
    std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getexistingdirectory"};
    if (start) {
        zenity.push_back("--filename=" + (*start / "").string());
        kdialog.push_back(start->string());
    }
    return choose(zenity, kdialog);
}

Picked pick_file(const std::string& title, const std::vector<Filter>& filters,
                                  const std::optional<fs::path>& start) {
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--title=" + title};
    std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getopenfilename",
                                        start ? start->string() : std::string()};
    if (start)
        zenity.push_back("--filename=" + (*start / "").string());
    add_filters(filters, zenity, kdialog);
    return choose(zenity, kdialog);
}

Picked pick_save(const std::string& title, const std::string& suggested,
                                  const std::optional<fs::path>& start,
                                  const std::vector<Filter>& filters) {
    const fs::path at = start ? *start / suggested : fs::path(suggested);
    std::vector<std::string> zenity = {"zenity",           "--file-selection",
                                       "--save",           "--confirm-overwrite",
                                       "--title=" + title, "--filename=" + at.string()};
    std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getsavefilename",
                                        at.string()};
    add_filters(filters, zenity, kdialog);
    return choose(zenity, kdialog);
}

namespace {

// Runs a message dialog until it closes or `stop` says to end it; false when
// it could not start.
bool show(const std::vector<std::string>& argv, const std::function<bool()>& stop) {
    Spawned s = spawn(argv);
    if (s.pid < 0)
        return false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(s.pid, &status, WNOHANG);
        if (done == s.pid || (done < 0 && errno != EINTR))
            return true;
        if (stop && stop()) {
            ::kill(s.pid, SIGTERM);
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

Picked load_patch_job(const std::optional<fs::path>& patch_folder) {
    return pick_file("Load a patch", {{"Patches", {"pch2", "json"}}}, patch_folder);
}

Picked patch_folder_job(const std::optional<fs::path>& patch_folder) {
    return pick_folder("Choose a folder of patches", patch_folder);
}

Picked folder_job(const std::string& title, const std::optional<fs::path>& start) {
    std::error_code ec;
    bool usable = start && fs::is_directory(*start, ec);
    return pick_folder(title, usable ? start : std::nullopt);
}

} // namespace kelplugin::dialogs
