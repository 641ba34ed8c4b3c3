/*
 * Writes a line to stderr and, when the environment variable names a file, appends it there too; a
 * file that can't be opened is passed over without a word.
 */
#include "kelplugin/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelplugin {

void log_line(std::string_view text) {
    std::string line(text);
    // Joined first, so that text and newline go out in one write.
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    const char* path = std::getenv(log_file_variable);
    if (path == nullptr || *path == '\0')
        return;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace kelplugin
