#pragma once

// The fuzz input as a file for the package and bundle readers.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// A memory file holding the input, positioned at its start.
inline int input_file(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("fuzz-input", 0);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) ||
        ::lseek(fd, 0, SEEK_SET) != 0)
        __builtin_trap();
    return fd;
}

// The little-endian header length after the 10-byte magic; the input holds at
// least 14 bytes.
inline std::uint64_t header_length(const std::uint8_t* data) {
    std::uint64_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = length << 8 | data[10 + i];
    return length;
}
