#pragma once

// Small file helpers shared by the copying, the sweep, packages and the scan.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace native_host::files {

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens a file of the modules folder for reading: only a regular file, and
// never waiting on a pipe or a device that stands under its name. -1, with
// the reason in `why`, otherwise.
inline int open_regular(const std::filesystem::path& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::system_category().message(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The text after the last dot of a name, lower-cased; empty without one.
inline std::string lower_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    return ext.empty() ? ext : ascii_lower(std::string_view(ext).substr(1));
}

// Whole seconds since the modification time in `st`; none when it lies ahead.
inline std::optional<std::int64_t> age_of(const struct stat& st) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const auto then = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    if (then > now)
        return std::nullopt;
    return now - then;
}

} // namespace native_host::files
