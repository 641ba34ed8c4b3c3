/*
 * File helpers for the library: moving and writing without replacing what is there, hashing, and
 * comparing paths. Failed writes go through failed_write, which logs the reason and gives the
 * error to return. keep_mine works on top of move_new or a mover with the same answers, so a
 * caller can record its moves.
 */
#include "kelplugin/files.hpp"
#include "kelplugin/library/index.hpp"
#include "kelplugin/log.hpp"
#include "moves.hpp"

#include "rovivev/modules/faust/source_hash.hpp"
#include "ruvazidiv/verify.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelplugin::library {

// Gives 1 when moved, 0 when the name `to` is taken, and -1 on other failures, with errno telling
// why. The kernel does the check and the rename as one act, so a file that appears in between
// isn't overwritten.
int move_new(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without the no-replace rename: a hard link fails the same way.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? 0 : -1;
    ::unlink(from.c_str());
    return 1;
}

std::string sha256(std::string_view bytes) {
    return ruvazidiv::sha256_hex(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> sha256_of(const fs::path& path) {
    // Only a regular file is read: a pipe under the name is never waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Asks the open descriptor, not the path, so the file checked is the one read even if the name
    // changes hands.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // Read in pieces of 64 KiB, so a large file isn't held in memory; each thread has its own
    // buffer, kept off its stack.
    static thread_local std::uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        crypto_hash_sha256_update(&state, buf, static_cast<unsigned long long>(n));
    }
    ::close(fd);
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return ruvazidiv::hex(digest);
}

Error failed_write(const fs::path& path, std::string_view why) {
    log_line("Warning: Couldn't write " + shown(path) + ": " + std::string(why));
    return Error::file(path, why);
}

Error failed_write(const fs::path& path, std::error_code code) {
    return failed_write(path, code.message());
}

namespace {

// A bare file name has no parent, and there is nothing to make.
Done make_parent(const fs::path& path) {
    if (!path.has_parent_path())
        return {};
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return rovivev::fail(failed_write(path.parent_path(), ec));
    return {};
}

} // namespace

Done write_file(const fs::path& path, std::string_view bytes) {
    if (auto made = make_parent(path); !made)
        return made;
    std::string why;
    if (!write_text(path, bytes, &why))
        return rovivev::fail(failed_write(path, why));
    return {};
}

Result<bool> write_new(const fs::path& path, std::string_view bytes) {
    if (auto made = make_parent(path); !made)
        return rovivev::fail(made.error());
    bool exists = false;
    // `exists` tells a taken name, which is the answer false, from a real write error.
    if (auto why = write_new_file(path, bytes, exists); why && !exists)
        return rovivev::fail(failed_write(path, *why));
    return !exists;
}

// For "a.txt" it tries "a.txt.mine", then "a.txt.mine 2" and so on up to 999, going on only while
// the name is taken. A mover must leave errno set when it gives -1.
Result<fs::path> keep_mine(const fs::path& path, const Mover& move) {
    for (int n = 1; n <= 999; ++n) {
        fs::path mine = path;
        mine += n == 1 ? ".mine" : ".mine " + std::to_string(n);
        int moved = move ? move(path, mine) : move_new(path, mine);
        if (moved > 0)
            return mine;
        if (moved < 0)
            return rovivev::fail(
                failed_write(path, std::error_code(errno, std::generic_category())));
    }
    return rovivev::fail(failed_write(path, "every name for a kept copy is taken"));
}

std::string faust_hash(std::string_view source) {
    // Sixteen hex digits, padded with zeros, and the closing null.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx",
                  static_cast<unsigned long long>(rovivev::modules::faust::source_hash(source)));
    return out;
}

// Compares the parts as written: "a/./b" and "a/b" count as different.
bool same_path(const fs::path& a, const fs::path& b) {
    return a == b;
}

// Compares whole parts, so /mods2 isn't inside /mods, while a folder is inside itself.
// /m/x/../../etc becomes /etc first and so isn't inside /m.
bool inside(const fs::path& inner_path, const fs::path& outer_path) {
    // Compared as written, but with "." and ".." parts worked out first.
    const fs::path inner = inner_path.lexically_normal();
    const fs::path outer = outer_path.lexically_normal();
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end())
            break; // a trailing separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

} // namespace kelplugin::library
