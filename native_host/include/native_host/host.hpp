#pragma once

// The native host's record of the modules folder and the built-in kinds, one
// per process behind HOST. Lock order: LOOKING (a scan), then HOST, then the
// engine catalogue's own lock. The audio thread takes none of them.

#include "native_host/native.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace native_host {

// A module file's last modification, to the nanosecond, and its size plus
// that of its signature companion.
struct Stamp {
    std::optional<std::chrono::nanoseconds> modified;
    std::uint64_t size = 0;
    bool operator==(const Stamp&) const = default;
    auto operator<=>(const Stamp&) const = default;
};

// Why a module file plays nothing, or what it plays.
struct Problem {
    std::string text;
    bool operator==(const Problem&) const = default;
};
struct Loaded {
    bool is_signed = false;
    bool operator==(const Loaded&) const = default;
};
// A Faust script of the same kind plays instead.
struct ScriptPlays {
    bool operator==(const ScriptPlays&) const = default;
};
using Status = std::variant<Problem, Loaded, ScriptPlays>;

// What the editor shows for one module a file yields.
struct Note {
    std::string label;               // the path below the folder, "/"-separated
    std::string maker;               // empty when the file made no kind
    std::optional<std::string> kind; // native/Maker/Name
    Status status = Problem{};
    bool operator==(const Note&) const = default;
};

struct Entry {
    std::filesystem::path path;
    Note note;
    Stamp stamp;
    std::size_t index = 0; // the module's place among its file's results
    std::shared_ptr<Native> native;
};

struct Host {
    std::vector<Entry> files; // sorted by (path, index)
    std::vector<std::shared_ptr<Native>> built_ins;
    std::vector<std::pair<std::filesystem::path, Stamp>> stamps;
    std::vector<std::pair<std::string, std::uint64_t>> script_hashes;
    std::optional<std::filesystem::path> folder;
    bool developer = false;
};

// The process's host record and its lock.
extern std::mutex HOST;
Host& host(); // only with HOST held

// True when the catalogue currently plays this very kind object.
bool registered(const Native& native);

} // namespace native_host
