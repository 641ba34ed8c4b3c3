/*
 * Reads and rewrites a small JSON file of stopped compiles that several processes share. Reading
 * takes no lock and gives an empty list when the file can't be read or parsed. Adding holds a lock
 * through the whole read, merge and write, so that two processes adding at once don't lose each
 * other's entries. The key tables used for reading and the keys written out must be kept in step.
 */
#include "stopped_file.hpp"

#include "kelplugin/files.hpp"
#include "rovivev/json/reader.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"
#include "rovivev/read_regular.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

namespace faust_host {

namespace fs = std::filesystem;
namespace json = rovivev::json;

namespace {

// Far more than 256 entries take.
constexpr std::uintmax_t largest_file = 1u << 20;

// Fills from the last digit back, four bits a step, so leading zeros stay: 0x2f gives fourteen
// zeros, then 2f. read_hash accepts no other width.
std::string hex(std::uint64_t n) {
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, n >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[n & 15];
    return out;
}

std::uint64_t read_hash(json::Reader& in) {
    const std::string text = in.read_string();
    std::uint64_t hash = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), hash, 16);
    // from_chars stops quietly at the first character that isn't a hex digit, so the end is
    // checked too. Sixteen digits always fit in 64 bits.
    if (text.size() != 16 || ec != std::errc() || end != text.data() + text.size())
        in.fail("a hash is 16 hexadecimal digits");
    return hash;
}

Stopped read_entry(json::Reader& in) {
    // A key's place here is the field number the lambda below gets, so this order, those numbers
    // and the required list change together. Fields 3 and 4 may be absent and then stay unset.
    static constexpr std::string_view keys[] = {"hash", "name", "note", "bytes", "library"};
    static constexpr json::Shape shape{"struct Stopped", "struct Stopped with 5 elements", keys,
                                       json::required({0, 1, 2})};
    Stopped s;
    json::read_record(in, shape, [&](std::size_t field) {
        if (field == 0)
            s.hash = read_hash(in);
        else if (field == 1)
            s.name = in.read_string();
        else if (field == 2)
            s.note = in.read_string();
        else if (field == 3)
            s.bytes = read_hash(in);
        else
            s.library = in.read_string();
    });
    return s;
}

// How long a process waits for another that holds the lock; one stopped
// while it holds it (a debugger, Ctrl+Z) doesn't hold this one up for good.
constexpr std::chrono::seconds lock_deadline{10};

// The lock of the file: a lock file beside it, held while the file is read,
// merged and replaced (the file itself is replaced, so it can't be locked).
class FileLock {
public:
    explicit FileLock(const fs::path& file) {
        fs::path lock = file;
        lock += ".lock";
        // O_CLOEXEC keeps the descriptor out of programs this process starts, which could
        // otherwise hold the lock on after it is closed here.
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0) {
            error_ = std::string("its lock file can't be opened: ") + std::strerror(errno);
            return;
        }
        const auto end = std::chrono::steady_clock::now() + lock_deadline;
        // A blocking flock couldn't keep the deadline, so the lock is polled. The first try comes
        // before the clock is looked at, and an interrupted call is simply tried again.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= end) {
                error_ = errno == EWOULDBLOCK
                             ? "another process held its lock for " +
                                   std::to_string(lock_deadline.count()) + " s"
                             : std::string("its lock can't be taken: ") + std::strerror(errno);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Closing the descriptor releases the lock; the lock file itself stays for the next process.
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Why the lock isn't held, or none.
    const std::optional<std::string>& error() const { return error_; }

private:
    int fd_ = -1;
    std::optional<std::string> error_;
};

} // namespace

std::vector<Stopped> read_stopped(const fs::path& file) {
    auto read = rovivev::read_regular(file, largest_file, "");
    if (read.index() != 0)
        return {};
    const std::string& text = std::get<0>(read);
    std::vector<Stopped> out;
    try {
        json::Reader in(text);
        static constexpr std::string_view keys[] = {"stopped"};
        static constexpr json::Shape shape{"struct File", "struct File with 1 element", keys,
                                           json::required({0})};
        json::read_record(in, shape, [&](std::size_t) {
            in.begin_array();
            while (in.next_element())
                out.push_back(read_entry(in));
        });
        in.finish();
    } catch (const json::Error&) {
        // Entries already collected are dropped too: the list is whole or empty.
        return {};
    }
    return out;
}

std::optional<std::string> add_stopped(const fs::path& file, const Stopped& entry) {
    // Held until the function returns, so the write below is covered as well.
    const FileLock lock(file);
    if (lock.error())
        return lock.error();
    std::vector<Stopped> all = read_stopped(file);
    // An entry for the same text is replaced, and the new one goes last, which makes it the newest
    // when the oldest are cut. With 257 entries, the first one goes.
    std::erase_if(all, [&](const Stopped& s) { return s.same_text(entry); });
    all.push_back(entry);
    if (all.size() > most_stopped)
        all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(most_stopped));
    json::Writer w;
    w.begin_object();
    w.key("stopped");
    w.begin_array();
    for (const Stopped& s : all) {
        w.begin_object();
        w.key("hash");
        w.string(hex(s.hash));
        if (s.bytes) {
            w.key("bytes");
            w.string(hex(*s.bytes));
        }
        w.key("name");
        w.string(s.name);
        w.key("note");
        w.string(s.note);
        // Earlier versions skip it, and hold the entry for any libfaust.
        if (s.library) {
            w.key("library");
            w.string(*s.library);
        }
        w.end_object();
    }
    w.end_array();
    w.end_object();
    std::string error;
    if (!kelplugin::write_text(file, std::string(w.text()) + '\n', &error))
        return error;
    return std::nullopt;
}

} // namespace faust_host
