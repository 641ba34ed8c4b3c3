// Copying module libraries into this user's private copy folder and opening
// the copies.

#include "native_host/load.hpp"

#include "files.hpp"

#include "kelvane_module/text.hpp"
#include "rovivev/process_end.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace native_host {

namespace fs = std::filesystem;
using files::Fd;

namespace {

// Joined to the process id in open(), so threads copying the same library at once write to
// different ".new" files.
std::atomic<std::uint64_t> COPIES{0};

std::string system_error(int code) {
    return std::system_category().message(code);
}

// The file's bytes, without following a link at the last step; none when it
// can't be read.
std::optional<std::vector<std::uint8_t>> read_plain(const fs::path& path) {
    Fd f(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (f.fd < 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal can interrupt the read before it returns bytes; only then is it tried
            // again. Other errors drop what was read so far, so a partial file is never compared.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            return out;
        out.insert(out.end(), buffer, buffer + n);
    }
}

// Compares the whole content, since the hash in a copy's name doesn't prove that the bytes match.
// An unreadable, shortened or altered copy counts as absent, and open() then replaces it. The size
// test comes first because std::equal is given only the start of `bytes` and would otherwise run
// past its end.
bool holds(const fs::path& path, Bytes bytes) {
    auto content = read_plain(path);
    return content && content->size() == bytes.size() &&
           std::equal(content->begin(), content->end(), bytes.begin());
}

// Writes a new file, refusing to reuse or follow anything already there.
std::optional<std::string> write_new(const fs::path& path, Bytes bytes) {
    Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (f.fd < 0)
        return system_error(errno);
    std::size_t done = 0;
    // One write may take fewer bytes than it was given, so each pass goes on from `done`. Empty
    // input skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Kept before the unlink, which may overwrite errno.
            const int e = errno;
            ::unlink(path.c_str());
            return system_error(e);
        }
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// Creates the copy folder and makes sure it is a real folder of ours that no
// one else may enter.
std::optional<std::string> make_private(const fs::path& folder) {
    std::error_code ec;
    // The error is ignored because a missing parent makes the mkdir below fail with a reason to
    // report.
    fs::create_directories(folder.parent_path(), ec);
    // EEXIST is normal after an earlier run; the checks below then decide whether the existing
    // folder may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_error(errno);
    struct stat st {};
    // lstat looks at the name itself, so a link to a folder fails the S_ISDIR test instead of
    // passing for its target.
    if (::lstat(folder.c_str(), &st) != 0)
        return system_error(errno);
    if (!S_ISDIR(st.st_mode))
        return "the copy folder " + folder.string() + " isn't a folder";
    if (st.st_uid != ::geteuid())
        return "the copy folder " + folder.string() + " belongs to another user";
    // The mask keeps the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
    // refused.
    if ((st.st_mode & 077) != 0)
        return "the copy folder " + folder.string() + " is open to other users";
    return std::nullopt;
}

// Renews the note beside a copy when it is at least 86400 seconds old; at 86399 it is left alone.
// A note that is missing or dated in the future has no age, so it is written too. Failures are
// ignored, as the copy loads without a note.
void touch_note(const fs::path& copy) {
    const fs::path note = used_note(copy);
    if (auto a = age(note); a && *a < 86400)
        return;
    Fd f(::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                0600));
    if (f.fd >= 0)
        ::futimens(f.fd, nullptr);
}

struct SweepState {
    // Must stay declared before `at_end`: a stop_callback runs its function inside its constructor
    // if the stop was already requested, and that function writes this flag.
    std::atomic<bool> stop{false};
    // The sweep stops as the process ends too.
    std::stop_callback<std::function<void()>> at_end{rovivev::process_end::stop_token(),
                                                     [this] { stop.store(true); }};
};

// Allocated once and never freed, so the sweep thread and stop_sweep() can still reach the state
// while static objects are being destroyed.
std::shared_ptr<SweepState>& sweep_state() {
    static auto* state = new std::shared_ptr<SweepState>(std::make_shared<SweepState>());
    return *state;
}

// Only the first call in the process has an effect, and its `temp` is the one swept. A failure to
// start the thread is caught inside the call_once function; if it escaped, the flag would stay
// unset and the next open() would try again.
void start_sweep(const fs::path& temp) {
    static std::once_flag SWEPT;
    std::call_once(SWEPT, [&] {
        std::shared_ptr<SweepState> state = sweep_state();
        try {
            // Both captures are copies because the detached thread can outlive this call and the
            // caller's path.
            rovivev::process_end::start_detached([state, temp] {
                ::pthread_setname_np(::pthread_self(), "kelvane-sweep");
                // An exception leaving a thread's function would end the whole process.
                try {
                    sweep(temp, state->stop);
                } catch (...) {
                    // Tidiness only: a failed sweep costs nothing else.
                }
            });
        } catch (const std::system_error&) {
            // No thread: no sweep in this process.
        }
    });
}

} // namespace

// Sets the flag without waiting for the thread. Nothing clears it, so a sweep started afterwards
// finds it already set.
void stop_sweep() {
    sweep_state()->stop.store(true);
}

fs::path temp_folder() {
    const char* t = std::getenv("TMPDIR");
    return t != nullptr && *t != '\0' ? fs::path(t) : fs::path("/tmp");
}

// Uses the effective user id, the same one make_private() checks the owner against. User 1000 with
// /tmp gets /tmp/kelvane-modules-u1000.
fs::path copy_folder(const fs::path& temp) {
    return temp / ("kelvane-modules-u" + std::to_string(::geteuid()));
}

fs::path used_note(const fs::path& path) {
    fs::path out = path;
    out += ".used";
    return out;
}

std::optional<std::int64_t> age(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return files::age_of(st);
}

// Makes a name fit for a file: at most 48 characters, with everything but ASCII letters, digits,
// space, '-' and '_' turned into '_'. "Élan/2" gives "_lan_2", so no slash or dot gets into the
// path.
std::string copy_stem(std::string_view name) {
    // Characters, not bytes: a UTF-8 sequence (even a broken one) is one.
    const std::string text = kelvane_module::lossy_utf8(name);
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size() && count < 48; ++count) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence, which holds only at the start of a
        // character; adding `length` keeps `i` there. For É (C3 89) it is 2, giving a single '_'.
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        out += kept ? static_cast<char>(c) : '_';
        i += length;
    }
    return out;
}

// 64-bit FNV-1a, where the multiplication wraps modulo 2^64 by design. It only picks a file name;
// holds() settles whether the contents are equal.
std::uint64_t fnv1a(Bytes bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Fills from the right and keeps leading zeros, so the width is fixed: 255 gives
// "00000000000000ff".
std::string hex16(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = digits[value & 15];
    return out;
}

Outcome<std::shared_ptr<const Library>> open(Bytes bytes, std::string_view stem_name) {
    const fs::path temp = temp_folder();
    start_sweep(temp);
    const fs::path folder = copy_folder(temp);
    if (auto problem = make_private(folder))
        return rovivev::fail(std::move(*problem));
    const std::string stem = copy_stem(stem_name);
    fs::path copy = folder / (stem + "-" + hex16(fnv1a(bytes)) + ".so");

    bool fallback = false;
    // The name depends on stem and content, so a build copied before is reused without writing.
    if (!holds(copy, bytes)) {
        const std::string number = std::to_string(::getpid()) + "-" + std::to_string(COPIES++);
        const fs::path fresh = folder / (stem + "-" + number + ".new");
        if (auto problem = write_new(fresh, bytes))
            return rovivev::fail(std::move(*problem));
        // The bytes are complete before the file takes its final name, and rename replaces in one
        // step, so another process never loads a half-written copy.
        if (::rename(fresh.c_str(), copy.c_str()) != 0) {
            // The rename failed, but the right bytes are there, perhaps put there by another
            // process, so ours is dropped.
            if (holds(copy, bytes)) {
                ::unlink(fresh.c_str());
            } else {
                // Last resort: a name used by this process alone, such as "stem-4321-0.so". It
                // gets no ".used" note.
                const fs::path own = folder / (stem + "-" + number + ".so");
                if (::rename(fresh.c_str(), own.c_str()) != 0)
                    return rovivev::fail(system_error(errno));
                copy = own;
                fallback = true;
            }
        }
    }
    if (!fallback)
        touch_note(copy);

    // Every symbol is resolved now: a missing one refuses the library here
    // rather than ending the process later, perhaps on the audio thread.
    void* handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return rovivev::fail(
            "it doesn't load: " +
            std::string(why != nullptr ? why : "the system loader gave no reason"));
    }
    // The library's own destructors were registered as it loaded: the end of
    // the process, which stops our threads first, goes before them.
    rovivev::process_end::keep_first();
    // On refusal bind() has already closed the handle, so it must not be closed again here.
    auto bound = Library::bind(handle);
    if (!bound)
        return rovivev::fail(bound.error());
    return std::make_shared<const Library>(std::move(*bound));
}

} // namespace native_host
