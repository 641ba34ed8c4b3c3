// The once-a-process tidying of the temporary folder: copies nobody used for
// 30 days, leftovers of interrupted copies, and the folders of processes that
// are gone. It follows no links and touches only real folders of this user.

#include "native_host/load.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace native_host {

namespace fs = std::filesystem;

namespace {

// Ages are in seconds. Ten minutes of grace leaves alone a copy that is still being written and a
// folder that was just made.
constexpr std::int64_t leftover_age = 600;
// 30 days, 2592000 seconds.
constexpr std::int64_t unused_age = 30 * 86400;

// The names in an open folder (the descriptor stays the caller's).
std::vector<std::string> names_in(int folder) {
    std::vector<std::string> out;
    // closedir also closes the descriptor it was given, so the stream gets a duplicate. A
    // duplicate shares its read position with the original, which is why the stream is rewound
    // before reading.
    const int own = ::dup(folder);
    if (own < 0)
        return out;
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) {
        ::close(own);
        return out;
    }
    ::rewinddir(dir);
    // All names are gathered before the caller deletes anything, so deleting can't disturb the
    // reading.
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            out.push_back(name);
    }
    ::closedir(dir);
    return out;
}

// Seconds since the last modification, or nothing when that time lies in the future, as after the
// clock was set back. Nothing means the age is unknown, and no caller deletes on an unknown age.
std::optional<std::int64_t> age_of(const struct stat& st) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const auto then = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    if (then > now)
        return std::nullopt;
    return now - then;
}

// Accepts the prefix followed by digits alone: "kelvane-modules-123" passes, "kelvane-modules-"
// and "kelvane-modules-12a" don't. sweep relies on this when it puts the rest of the name into a
// /proc path.
bool is_process_folder_name(std::string_view name) {
    constexpr std::string_view prefix = "kelvane-modules-";
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    for (char c : name.substr(prefix.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Empties and removes a stale per-process folder, through descriptors only.
void remove_process_folder(int temp, const std::string& name, const std::atomic<bool>& stop) {
    const int folder =
        ::openat(temp, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat st {};
    // Type and owner are checked again on the open descriptor, because the name could have come to
    // mean another folder since sweep looked at it.
    if (::fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
        for (const std::string& entry : names_in(folder)) {
            if (stop.load())
                break;
            ::unlinkat(folder, entry.c_str(), 0); // folders inside stay
        }
    }
    ::close(folder);
    // Removing fails on a folder that isn't empty, so one with folders inside, or with a file that
    // couldn't be deleted, stays.
    if (!stop.load())
        ::unlinkat(temp, name.c_str(), AT_REMOVEDIR);
}

// A dot in first place starts a hidden name, not an extension: ".so" gives nothing, "a.SO" gives
// "so" and "a.so.used" gives "used".
std::string lower_extension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Sorts the entries three ways: ".used" notes go when their copy is gone, ".so" copies go by their
// last use, and everything else but folders goes once it is ten minutes old.
void sweep_copies(const fs::path& folder, const std::atomic<bool>& stop) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    struct stat own {};
    if (::fstat(dir, &own) != 0 || own.st_uid != ::geteuid()) {
        ::close(dir);
        return;
    }
    auto stat_of = [&](const std::string& name) -> std::optional<struct stat> {
        struct stat st {};
        // A link is judged as itself, so what gets deleted is the link and not its target.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return st;
    };
    for (const std::string& name : names_in(dir)) {
        if (stop.load())
            break;
        const std::string ext = lower_extension(name);
        const auto st = stat_of(name);
        if (!st)
            continue;
        if (ext == "used") {
            // Cuts off the five characters of ".used", leading from "x.so.used" to "x.so". A name
            // with this extension has at least one character before the dot, so the subtraction
            // can't wrap.
            const auto copy = stat_of(name.substr(0, name.size() - 5));
            if (!copy || !S_ISREG(copy->st_mode))
                ::unlinkat(dir, name.c_str(), 0);
        } else if (ext == "so") {
            const auto note = stat_of(name + ".used");
            // The note's modification time stands for the last use. Without a note, or with one
            // dated in the future, the copy's own time counts. A copy 40 days old with a note from
            // yesterday stays.
            std::optional<std::int64_t> a = note ? age_of(*note) : std::nullopt;
            if (!a)
                a = age_of(*st);
            // The copy goes first and its note only after that worked. If the note is left behind,
            // a later sweep finds it without a copy and removes it.
            if (a && *a >= unused_age && ::unlinkat(dir, name.c_str(), 0) == 0)
                ::unlinkat(dir, (name + ".used").c_str(), 0);
        } else if (!S_ISDIR(st->st_mode)) {
            if (auto a = age_of(*st); a && *a >= leftover_age)
                ::unlinkat(dir, name.c_str(), 0);
        }
    }
    ::close(dir);
}

} // namespace

// Clears the folders of ended processes first, then the shared copies. Setting stop ends the work
// between two entries; what remains is left for another sweep.
void sweep(const fs::path& temp, const std::atomic<bool>& stop) {
    const int dir = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    for (const std::string& name : names_in(dir)) {
        if (stop.load())
            break;
        if (!is_process_folder_name(name))
            continue;
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        struct stat proc {};
        // The 16 characters are the prefix, the rest is the process id. A folder in /proc means a
        // process with that id runs, even if it is a new one with a reused number, and then the
        // folder stays.
        if (::stat(("/proc/" + name.substr(16)).c_str(), &proc) == 0)
            continue;
        if (auto a = age_of(st); a && *a >= leftover_age)
            remove_process_folder(dir, name, stop);
    }
    ::close(dir);
    if (!stop.load())
        sweep_copies(copy_folder(temp), stop);
}

} // namespace native_host
