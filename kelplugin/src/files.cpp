#include "kelplugin/files.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace kelplugin {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& path, std::string* error) {
    auto fail = [&](int code) {
        if (error != nullptr)
            *error = std::strerror(code);
        return std::nullopt;
    };
    // Opened without waiting: a pipe or a device under the name is refused
    // below instead of holding the reader until something writes to it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        if (error != nullptr)
            *error = "not a regular file";
        return std::nullopt;
    }
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int code = errno;
            ::close(fd);
            return fail(code);
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

// 16 hexadecimal digits from the system's random source; from the process id,
// the clock and a counter when it has none to give.
std::string random_suffix() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        static std::atomic<std::uint64_t> serial{0};
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        bits = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now) ^
               (serial.fetch_add(1) * 0x9e3779b97f4a7c15ull);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (char& c : out) {
        c = digits[bits & 15];
        bits >>= 4;
    }
    return out;
}

std::string error_text(const char* what, int code) {
    return std::string(what) + ": " + std::strerror(code);
}

// Writes the pieces to the descriptor and syncs it; 0 or the errno. The
// descriptor is closed either way.
int write_and_close(int fd, Pieces pieces) {
    int error = write_all(fd, pieces);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Creates `path` as a new file: never through a link, never opening a pipe or
// anything else already there.
int create_new(const fs::path& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  mode);
}

// A file that replaces another keeps its permissions (never wider than a
// private `mode` asks for); a new one gets `mode` less the umask.
void keep_mode(int fd, const fs::path& target, mode_t mode) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    mode_t kept = st.st_mode & 0777;
    if ((mode & 077) == 0)
        kept &= 0700;
    // Where the filesystem has no modes (FAT drives) the file stays as made.
    (void)::fchmod(fd, kept);
}

// Fills the new file `tmp`, just created as `fd`; the error text, or none.
std::optional<std::string> fill(int fd, const fs::path& tmp, const fs::path& target, Pieces pieces,
                                mode_t mode) {
    keep_mode(fd, target, mode);
    if (const int code = write_and_close(fd, pieces); code != 0) {
        ::unlink(tmp.c_str());
        return error_text("cannot write the file", code);
    }
    return std::nullopt;
}

// The bytes in a new, synced file under a fresh name beside `path`; none,
// with the reason in `error`, when it couldn't be made.
std::optional<fs::path> write_temporary(const fs::path& path, std::span<const std::uint8_t> bytes,
                                        mode_t mode, std::string& error) {
    // Whatever stands under a name (one left by a crash, one planted) is
    // never opened: the next fresh name is tried instead.
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = temporary_beside(path);
        fd = create_new(tmp, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = error_text("cannot create the file", errno);
        return std::nullopt;
    }
    const std::span<const std::uint8_t> whole[] = {bytes};
    if (auto failed = fill(fd, tmp, path, whole, mode)) {
        error = std::move(*failed);
        return std::nullopt;
    }
    return tmp;
}

// The longest name of a file in `folder` its file system takes.
std::size_t longest_name(const fs::path& folder) {
    const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

// The filesystem refuses hard links altogether (not this one link).
bool no_links_here(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

} // namespace

fs::path beside(const fs::path& path, std::string_view tag) {
    const std::string added = "." + std::string(tag) + "-" + random_suffix();
    std::string name = path.filename().string();
    // A name the file system takes must not become one it refuses: a long
    // one is cut, at the start of a character, to leave room for the rest.
    const std::size_t most = longest_name(path.parent_path());
    if (name.size() + added.size() > most) {
        std::size_t keep = most > added.size() ? most - added.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    return path.parent_path() / (name + added);
}

fs::path temporary_beside(const fs::path& path) {
    return beside(path, "tmp");
}

int write_all(int fd, Pieces pieces) {
    for (std::span<const std::uint8_t> piece : pieces) {
        std::size_t done = 0;
        while (done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            done += static_cast<std::size_t>(n);
        }
    }
    return 0;
}

std::optional<std::string> write_temporary_at(const fs::path& temporary, const fs::path& target,
                                              Pieces pieces, mode_t mode) {
    const int fd = create_new(temporary, mode);
    if (fd < 0)
        return error_text("cannot create the file", errno);
    return fill(fd, temporary, target, pieces, mode);
}

std::optional<std::string> write_temporary_at(const fs::path& temporary, const fs::path& target,
                                              std::span<const std::uint8_t> bytes, mode_t mode) {
    const std::span<const std::uint8_t> whole[] = {bytes};
    return write_temporary_at(temporary, target, whole, mode);
}

bool write_file(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error,
                mode_t mode) {
    std::string why;
    const std::optional<fs::path> tmp = write_temporary(path, bytes, mode, why);
    // The name is replaced, never followed: a link there becomes the file.
    if (tmp && ::rename(tmp->c_str(), path.c_str()) != 0) {
        why = error_text("cannot replace the file", errno);
        ::unlink(tmp->c_str());
    } else if (tmp) {
        return true;
    }
    if (error != nullptr)
        *error = why;
    return false;
}

std::optional<std::string> write_new_file(const fs::path& target,
                                          std::span<const std::uint8_t> bytes, bool& exists,
                                          LinkCall link_call) {
    exists = false;
    if (link_call == nullptr)
        link_call = &::link;
    std::string error;
    const std::optional<fs::path> tmp = write_temporary(target, bytes, 0666, error);
    if (!tmp)
        return error;
    // A second name is given only where none is: the file appears whole or not at all.
    const int linked = link_call(tmp->c_str(), target.c_str());
    const int link_error = errno;
    ::unlink(tmp->c_str());
    if (linked == 0)
        return std::nullopt;
    if (link_error == EEXIST) {
        exists = true;
        return std::string("exists");
    }
    if (!no_links_here(link_error))
        return std::string(std::strerror(link_error));
    const int fd = create_new(target, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        return exists ? std::string("exists") : std::string(std::strerror(errno));
    }
    const std::span<const std::uint8_t> whole[] = {bytes};
    if (const int code = write_and_close(fd, whole); code != 0) {
        // The half-written file is our own: it goes.
        ::unlink(target.c_str());
        return std::string(std::strerror(code));
    }
    return std::nullopt;
}

} // namespace kelplugin
