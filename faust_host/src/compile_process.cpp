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

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <mutex>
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

// The compiles running in this process, as end_all finds them. Their
// process numbers and folders change only under `live_lock`, so a process is
// waited for once and a folder removed once, by whoever comes first.
struct Live {
    pid_t pid = -1;  // until it has been waited for
    fs::path folder; // until it has been removed
};
std::mutex live_lock;
// Never destroyed: end_all may run while the process's statics go.
std::vector<Live*>& live = *new std::vector<Live*>;
bool all_ended = false;

void remove_folder(Live& l) {
    std::error_code ec;
    if (!l.folder.empty())
        fs::remove_all(l.folder, ec);
    l.folder.clear();
}

void kill_and_wait(Live& l) {
    if (l.pid <= 0)
        return;
    ::kill(l.pid, SIGKILL);
    while (::waitpid(l.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    l.pid = -1;
}

// One compile's process and its private folder for the compiler's
// description, removed with its contents however the compile ends.
class Child {
public:
    Child() = default;
    ~Child() {
        std::lock_guard lock(live_lock);
        kill_and_wait(live_);
        remove_folder(live_);
        std::erase(live, &live_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Makes the folder and starts the program with it as the last argument
    // but one; false (with errno set) when that failed or every compile has
    // been ended.
    bool start(std::vector<std::string> arguments, const posix_spawn_file_actions_t& files,
               const posix_spawnattr_t& attributes, std::vector<char*>& envp) {
        std::lock_guard lock(live_lock);
        if (all_ended) {
            ended_ = true;
            return false;
        }
        std::error_code ec;
        std::string pattern =
            (fs::temp_directory_path(ec) /
             (std::string(folder_prefix) + std::to_string(::getpid()) + "-XXXXXX"))
                .string();
        if (ec || !::mkdtemp(pattern.data()))
            return false;
        live_.folder = pattern;
        live.push_back(&live_);
        arguments.push_back(pattern);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int spawned =
            ::posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
        if (spawned != 0) {
            errno = spawned;
            return false;
        }
        live_.pid = pid;
        return true;
    }

    // Whether end_all ended this compile.
    bool ended() const { return ended_; }

    // Its exit status once it has ended; none while it runs (or when end_all
    // ended it, which ended() then tells).
    std::optional<int> ended_with() {
        std::lock_guard lock(live_lock);
        if (live_.pid <= 0) {
            ended_ = true;
            return std::nullopt;
        }
        int status = 0;
        const pid_t got = ::waitpid(live_.pid, &status, WNOHANG);
        if (got != live_.pid)
            return std::nullopt;
        live_.pid = -1;
        return status;
    }

    void stop() {
        std::lock_guard lock(live_lock);
        kill_and_wait(live_);
    }

private:
    Live live_;
    bool ended_ = false;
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

rovivev::Failure<Problem> stopped_by_libfaust(std::string text) {
    return rovivev::fail(Problem{std::move(text), true, false, true});
}

std::string mib(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// The memory a compile started now has, when that is less than `memory`:
// whoever started this process limited its address space or its data
// (`ulimit -v`, a service's settings), and the compile inherits that.
std::optional<std::uint64_t> lower_limit(std::uint64_t memory) {
    std::uint64_t has = address_space(memory);
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY)
        has = std::min<std::uint64_t>(has, data.rlim_cur);
    if (has < memory)
        return has;
    return std::nullopt;
}

// Why a compile short of memory under a caller's lower limit isn't held
// against its script.
std::string under_limit(std::uint64_t lower, const Limits& limits) {
    return "this process has a memory limit of " + mib(lower) + ", below the " +
           mib(limits.memory) + " a compile is given; it is tried again at the next start";
}

// The signals by which a program dies when an allocation fails where
// nothing looks (a null pointer used, a throw nothing catches).
bool short_of_memory(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT;
}

// Whether a signal that ended the compile program was its own doing: a
// crash, or one of its limits. The others come only from outside (someone
// ended it, or the system did, shutting down or short of memory), which
// says nothing about the script.
bool own_fault(int signal) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
    case SIGSTKFLT:
    case SIGXCPU:
    case SIGXFSZ:
        return true;
    default:
        return false;
    }
}

// What the compile program's end says, when it wasn't stopped here.
// `lower` is the memory it had when that was less than the limits give.
rovivev::Result<Reply, Problem> outcome(int status, const std::string& answer, const Limits& limits,
                                        std::optional<std::uint64_t> lower, Reached* reached) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU)
            return problem("Faust didn't finish compiling within " + seconds(limits.processor) +
                               " of processor time",
                           true);
        if (!own_fault(signal))
            return problem("the compile was ended from outside (signal " + signal_name(signal) +
                           "); it is tried again at the next start");
        const std::string stopped =
            "the Faust compiler stopped (signal " + signal_name(signal) + ")";
        if (lower && short_of_memory(signal))
            return problem(stopped + ", perhaps short of memory: " + under_limit(*lower, limits));
        return stopped_by_libfaust(stopped);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == out_of_memory && lower)
        return problem("Faust ran out of memory: " + under_limit(*lower, limits));
    if (code == out_of_memory)
        return stopped_by_libfaust("Faust needed more than " + mib(limits.memory) +
                                   " of memory to compile it");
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

std::uint64_t address_space(std::uint64_t memory) {
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) != 0)
        return memory;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The program sets none: the sanitizers reserve far more address space
    // than they use. It keeps to what it inherits.
    return space.rlim_cur;
#else
    if (space.rlim_max == RLIM_INFINITY)
        return memory;
    return std::min<std::uint64_t>(memory, space.rlim_max);
#endif
}

rovivev::Result<Reply, Problem> run(const Request& request, const Options& options,
                                    const std::atomic<bool>& cancelled, Reached* reached) {
    if (cancelled.load())
        return cancelled_compile();
    if (::access(options.program.c_str(), X_OK) != 0)
        return problem("Faust scripts can't be compiled here: " + options.program.string() +
                       " is missing");
    static std::once_flag swept;
    std::call_once(swept, [] {
        std::error_code ec;
        const fs::path temporary = fs::temp_directory_path(ec);
        if (!ec)
            remove_abandoned_folders(temporary);
    });
    Pipe in, out;
    if (!in.ok() || !out.ok())
        return problem(std::string("the Faust compiler couldn't be started: ") + ::strerror(errno));

    const Limits& limits = options.limits;
    // The folder for the description comes last, made when it starts.
    std::vector<std::string> arguments = {
        options.program.string(),
        "--library",
        request.library.string(),
        "--include",
        request.include.string(),
        "--folder",
        request.folder.string(),
        "--name",
        request.name,
        "--parent",
        std::to_string(::getpid()),
        "--memory",
        std::to_string(limits.memory),
        "--processor",
        std::to_string(limits.processor.count()),
        "--instance",
        std::to_string(limits.instance),
        "--report",
    };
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
    // host catches, in a session of its own: a Ctrl+C or a closed terminal
    // (signals to the program's process group) and a host that ends its
    // process group reach the program, which decides, and not its compiles.
    // They still end with it: the compile program asks for that itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    const QuietPipes quiet;
    // Read as the compile starts: a limit set later isn't the compile's.
    const std::optional<std::uint64_t> lower = lower_limit(limits.memory);
    Child child;
    const bool started = child.start(std::move(arguments), files, attributes, envp);
    const int error = errno;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (child.ended())
        return cancelled_compile();
    if (!started)
        return problem(std::string("the Faust compiler couldn't be started: ") + ::strerror(error));
    in.close_read();
    out.close_write();
    ::fcntl(in.write, F_SETFL, O_NONBLOCK);
    ::fcntl(out.read, F_SETFL, O_NONBLOCK);
    if (request.source.empty())
        in.close_write();

    const auto end = clock::now() + limits.deadline;
    std::string answer;
    std::size_t sent = 0;
    std::optional<int> status;
    for (;;) {
        if (cancelled.load()) {
            child.stop();
            return cancelled_compile();
        }
        const auto now = clock::now();
        if (now >= end) {
            child.stop();
            return problem("Faust didn't finish compiling within " + seconds(limits.deadline),
                           true);
        }
        if (out.read < 0) {
            // Everything said: only its end is awaited.
            status = child.ended_with();
            if (status)
                break;
            if (child.ended())
                return cancelled_compile();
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
            child.stop();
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
                    child.stop();
                    return problem("the Faust compiler's answer was too long", true);
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                out.close_read();
                in.close_write();
            }
        }
    }
    return outcome(*status, answer, limits, lower, reached);
}

void end_all() {
    std::lock_guard lock(live_lock);
    all_ended = true;
    // All are signalled first, so that they end side by side however busy
    // the machine is, rather than one after the other.
    for (const Live* l : live)
        if (l->pid > 0)
            ::kill(l->pid, SIGKILL);
    for (Live* l : live) {
        kill_and_wait(*l);
        remove_folder(*l);
    }
}

void remove_abandoned_folders(const fs::path& temporary) {
    std::error_code ec;
    for (fs::directory_iterator it(temporary, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(folder_prefix))
            continue;
        // "kelvane-faust-<process>-XXXXXX"
        const std::string_view rest = std::string_view(name).substr(folder_prefix.size());
        pid_t owner = 0;
        const auto [at, err] = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
        if (err != std::errc() || owner <= 0 || at == rest.data() + rest.size() || *at != '-' ||
            owner == ::getpid())
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue; // its process is still there
        std::error_code gone;
        fs::remove_all(it->path(), gone);
    }
}

} // namespace faust_host::compiler
