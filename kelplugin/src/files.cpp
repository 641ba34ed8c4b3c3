#include "kelplugin/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kelplugin {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& path, std::string* error) {
    auto fail = [&] {
        if (error != nullptr)
            *error = std::strerror(errno);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail();
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int code = errno;
            ::close(fd);
            errno = code;
            return fail();
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

bool write_file(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error,
                mode_t mode) {
    auto fail = [&](const char* what, int code) {
        if (error != nullptr)
            *error = std::string(what) + ": " + std::strerror(code);
        return false;
    };
    // The process id keeps other processes apart, the counter other threads.
    static std::atomic<unsigned> serial{0};
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path;
        tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail("cannot create the file", errno);
    auto abandon = [&](const char* what) {
        int code = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(tmp.c_str());
        return fail(what, code);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon("cannot write the file");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return abandon("cannot write the file");
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon("cannot write the file");
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return abandon("cannot replace the file");
    return true;
}

} // namespace kelplugin
