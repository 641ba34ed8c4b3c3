#include "faust_host/compile_process.hpp"

#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace faust_host::compiler {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

namespace {

// More than any answer about a program the interpreter can run.
constexpr std::size_t max_answer = std::size_t{512} << 20;

// How often a running compile looks whether it should stop.
constexpr std::chrono::milliseconds tick{20};

// The file of the executable or shared library that holds this code.
fs::path binary_of_this_code() {
    struct Search {
        std::uintptr_t address;
        std::optional<std::string> name;
    } search{reinterpret_cast<std::uintptr_t>(&binary_of_this_code), std::nullopt};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_LOAD && s.address >= start && s.address - start < ph.p_memsz) {
                    s.name = info->dlpi_name ? info->dlpi_name : "";
                    return 1;
                }
            }
            return 0;
        },
        &search);
    std::error_code ec;
    if (!search.name)
        return {};
    // The program itself has no name in the list.
    if (search.name->empty())
        return fs::read_symlink("/proc/self/exe", ec);
    return fs::absolute(*search.name, ec);
}

// An end of a pipe, away from the standard streams (a host may have closed
// them) and closed in every other program the process starts.
struct Pipe {
    int read = -1, write = -1;

    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        read = away_from_standard(fds[0]);
        write = away_from_standard(fds[1]);
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return read >= 0 && write >= 0; }
    void close_read() {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0)
            ::close(write);
        write = -1;
    }

private:
    static int away_from_standard(int fd) {
        if (fd > STDERR_FILENO)
            return fd;
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        return moved;
    }
};

// A private folder for the compiler's description, removed with its contents.
class Workspace {
public:
    Workspace() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "kelvane-faust-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~Workspace() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Writing to the compile program after it ended must not end the host with
// SIGPIPE: the signal is held back on this thread while a compile runs, and
// one that came meanwhile is taken before it is let through again.
class QuietPipes {
public:
    QuietPipes() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigpending(&before_);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~QuietPipes() {
        sigset_t now;
        sigpending(&now);
        if (sigismember(&now, SIGPIPE) && !sigismember(&before_, SIGPIPE)) {
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    QuietPipes(const QuietPipes&) = delete;
    QuietPipes& operator=(const QuietPipes&) = delete;

private:
    sigset_t pipe_, old_, before_;
};

std::string signal_name(int signal) {
    if (const char* abbreviation = sigabbrev_np(signal))
        return std::string("SIG") + abbreviation;
    return std::to_string(signal);
}

std::string seconds(std::chrono::seconds s) {
    return std::to_string(s.count()) + " s";
}

rovivev::Failure<Problem> problem(std::string text, bool remember = false) {
    return rovivev::fail(Problem{std::move(text), remember, false});
}

// What the compile program's end says, when it wasn't stopped here.
rovivev::Result<Reply, Problem> outcome(int status, const std::string& answer, const Limits& limits,
                                        Reached* reached) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU)
            return problem("Faust didn't finish compiling within " + seconds(limits.processor) +
                               " of processor time",
                           true);
        return problem("the Faust compiler stopped (signal " + signal_name(signal) + ")", true);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == out_of_memory)
        return problem("Faust needed more than " + std::to_string(limits.memory >> 20) +
                           " MiB of memory to compile it",
                       true);
    if (code != 0)
        return problem("the Faust compiler stopped (exit status " + std::to_string(code) + ")",
                       true);
    auto decoded = decode(answer);
    if (!decoded)
        return problem("the Faust compiler's answer didn't read", true);
    if (reached)
        *reached = std::move(decoded->reached);
    if (!decoded->outcome)
        return problem(decoded->outcome.error());
    return std::move(decoded->outcome.value());
}

} // namespace

Options standard() {
    Options o;
    o.program = binary_of_this_code().parent_path() / program_name;
    return o;
}

rovivev::Result<Reply, Problem> run(const Request& request, const Options& options,
                                    const std::atomic<bool>& cancelled, Reached* reached) {
    if (cancelled.load())
        return cancelled_compile();
    if (::access(options.program.c_str(), X_OK) != 0)
        return problem("Faust scripts can't be compiled here: " + options.program.string() +
                       " is missing");
    const Workspace workspace;
    Pipe in, out;
    if (workspace.path().empty() || !in.ok() || !out.ok())
        return problem(std::string("the Faust compiler couldn't be started: ") + ::strerror(errno));

    const Limits& limits = options.limits;
    const std::vector<std::string> arguments = {
        options.program.string(),
        "--library",
        request.library.string(),
        "--include",
        request.include.string(),
        "--folder",
        request.folder.string(),
        "--name",
        request.name,
        "--report",
        workspace.path().string(),
        "--parent",
        std::to_string(::getpid()),
        "--memory",
        std::to_string(limits.memory),
        "--processor",
        std::to_string(limits.processor.count()),
    };
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : options.environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&files, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, out.write, STDOUT_FILENO);
    // What the compiler says on its standard error stays there.
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    // It starts with no signal held back and the usual handling of those the
    // host catches.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QuietPipes quiet;
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return problem(std::string("the Faust compiler couldn't be started: ") +
                       ::strerror(spawned));
    in.close_read();
    out.close_write();
    ::fcntl(in.write, F_SETFL, O_NONBLOCK);
    ::fcntl(out.read, F_SETFL, O_NONBLOCK);
    if (request.source.empty())
        in.close_write();

    const auto end = clock::now() + limits.deadline;
    std::string answer;
    std::size_t sent = 0;
    int status = 0;
    const auto stop = [&] {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    };
    for (;;) {
        if (cancelled.load()) {
            stop();
            return cancelled_compile();
        }
        const auto now = clock::now();
        if (now >= end) {
            stop();
            return problem("Faust didn't finish compiling within " + seconds(limits.deadline),
                           true);
        }
        if (out.read < 0) {
            // Everything said: only its end is awaited.
            const pid_t got = ::waitpid(pid, &status, WNOHANG);
            if (got == pid)
                break;
            std::this_thread::sleep_for(tick);
            continue;
        }
        std::array<pollfd, 2> fds{};
        nfds_t n = 0;
        fds[n++] = {out.read, POLLIN, 0};
        if (in.write >= 0)
            fds[n++] = {in.write, POLLOUT, 0};
        const auto wait = std::min<clock::duration>(tick, end - now);
        const int ready =
            ::poll(fds.data(), n,
                   static_cast<int>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1));
        if (ready < 0 && errno != EINTR) {
            stop();
            return problem(std::string("the Faust compiler couldn't be heard: ") +
                           ::strerror(errno));
        }
        if (in.write >= 0 && n > 1 && fds[1].revents) {
            const std::string& source = request.source;
            const ssize_t w = ::write(in.write, source.data() + sent, source.size() - sent);
            if (w > 0)
                sent += static_cast<std::size_t>(w);
            // A program that stopped reading has stopped: its end tells why.
            if (sent == source.size() || (w < 0 && errno != EAGAIN && errno != EINTR))
                in.close_write();
        }
        if (fds[0].revents) {
            std::array<char, 1 << 16> buffer;
            const ssize_t r = ::read(out.read, buffer.data(), buffer.size());
            if (r > 0) {
                answer.append(buffer.data(), static_cast<std::size_t>(r));
                if (answer.size() > max_answer) {
                    stop();
                    return problem("the Faust compiler's answer was too long", true);
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                out.close_read();
                in.close_write();
            }
        }
    }
    return outcome(status, answer, limits, reached);
}

} // namespace faust_host::compiler
