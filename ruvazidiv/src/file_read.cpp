#include "file_read.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ruvazidiv {

bool read_exact(int fd, char* out, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_preamble(int fd, std::string_view magic, Preamble& out) {
    char bytes[14];
    if (!read_exact(fd, bytes, sizeof bytes))
        return false;
    out.magic_matches = magic.size() == 10 && std::memcmp(bytes, magic.data(), 10) == 0;
    out.header_length = 0;
    for (int i = 3; i >= 0; --i)
        out.header_length = out.header_length << 8 | static_cast<unsigned char>(bytes[10 + i]);
    return true;
}

} // namespace ruvazidiv
