/*
 * Takes a preamble and then exactly as many header bytes as it announces, which leaves the
 * descriptor at the first byte after the header. Nothing is sought, so the caller must have placed
 * the descriptor at the magic.
 */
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
        // Zero is the end of the file, a failure here because bytes are still wanted.
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

rovivev::Result<std::string, std::string>
read_header_text(int fd, std::string_view magic, std::uint32_t cap, std::string_view not_this) {
    char preamble[14];
    if (!read_exact(fd, preamble, sizeof preamble) || magic.size() != 10 ||
        std::memcmp(preamble, magic.data(), 10) != 0)
        return rovivev::fail(std::string(not_this));
    std::uint32_t length = 0;
    // The lowest byte is stored first, so going from the last down turns 2C 01 00 00 into 300.
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<unsigned char>(preamble[10 + i]);
    if (length > cap)
        return rovivev::fail(std::string(not_this));
    std::string text(length, '\0');
    if (!read_exact(fd, text.data(), text.size()))
        return rovivev::fail(std::string("it's cut short"));
    return text;
}

} // namespace ruvazidiv
