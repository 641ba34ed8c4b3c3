/*
 * Loads a regular file of limited size into memory, or gives an error text. Type and size are
 * checked on the opened descriptor, so they describe the very file that is read, even if the path
 * is replaced meanwhile. Index 0 of the result holds the bytes, index 1 the error.
 */
#include "rovivev/read_regular.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rovivev {

std::variant<std::string, std::string> read_regular(const std::filesystem::path& path,
                                                    std::uintmax_t max_bytes,
                                                    std::string_view too_large) {
    using Out = std::variant<std::string, std::string>;
    // Both alternatives are std::string, so only the index can tell them apart.
    auto error = [](std::string text) { return Out(std::in_place_index<1>, std::move(text)); };
    // Without O_NONBLOCK, opening a FIFO would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return error(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return error(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return error(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return error("not a regular file");
    // A file of exactly max_bytes still passes.
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes)
        return error(std::string(too_large));
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // read may deliver less than asked for, so done marks where the next piece goes; bytes
    // appended after fstat are not read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return error(std::strerror(errno));
        if (n == 0)
            break; // the file shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return Out(std::in_place_index<0>, std::move(bytes));
}

} // namespace rovivev
