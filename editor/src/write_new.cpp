/*
 * Creates a file only if its name is still free, so existing content is never overwritten. The
 * text goes into a temporary file beside the target and is synced, and a hard link then gives it
 * the final name in one step, failing if the name is taken. Where links are refused, the target is
 * created exclusively and written in place. Success is nullopt; otherwise a text comes back, and
 * exists tells a taken name from other failures.
 */
#include "kelplugin/editor/write_new.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelplugin::editor {

namespace {

std::string error_text(int code) {
    return std::strerror(code);
}

// Writes the whole text to the descriptor and syncs it; 0 or the errno. The
// descriptor is closed either way.
int write_and_close(int fd, std::string_view text) {
    int error = 0;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in and the loop can't spin
            // forever.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // An earlier error is kept, as it is the cause worth reporting.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// The filesystem refuses hard links altogether (not this one link).
bool no_links_here(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

std::optional<std::string> create_exclusively(const std::string& target, std::string_view text,
                                              bool& exists) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        return exists ? std::string("exists") : error_text(errno);
    }
    if (const int error = write_and_close(fd, text); error != 0) {
        // The half-written file is our own: it goes.
        ::unlink(target.c_str());
        return error_text(error);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> write_new_file(const std::filesystem::path& target,
                                          std::string_view text, bool& exists, LinkCall link_call) {
    exists = false;
    if (link_call == nullptr)
        link_call = &::link;
    const std::string final_path = target.string();
    // Same directory, because a hard link can't cross file systems.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return error_text(errno);
    if (const int error = write_and_close(fd, text); error != 0) {
        ::unlink(temp.c_str());
        return error_text(error);
    }
    const int linked = link_call(temp.c_str(), final_path.c_str());
    // Saved now, since the unlink below may change errno.
    const int link_error = errno;
    ::unlink(temp.c_str());
    if (linked == 0)
        return std::nullopt;
    if (link_error == EEXIST) {
        exists = true;
        return std::string("exists");
    }
    if (no_links_here(link_error))
        return create_exclusively(final_path, text, exists);
    return error_text(link_error);
}

} // namespace kelplugin::editor
