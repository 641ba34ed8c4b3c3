#pragma once

// The scan of the modules folder: every ".dsp" file directly in it is compiled
// when new or changed and its kind ("faust/" and the script's name) added to,
// replaced in or removed from the engine's registry of run-time kinds, with one
// note per file saying what became of it.

#include "faust_host/libfaust.hpp"
#include "faust_host/script.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace faust_host {

struct Registered {
    bool operator==(const Registered&) const = default;
};
struct CompiledIn {
    bool operator==(const CompiledIn&) const = default;
};
// What became of a file: registered, left to the compiled-in kind, or a problem.
using Status = std::variant<Registered, CompiledIn, std::string>;

struct Note {
    std::string file;
    std::optional<std::string> name;
    Status status;

    // The line the editor shows.
    std::string line() const;
};

struct Source {
    std::optional<std::uint64_t> hash;
    std::filesystem::path path;
    std::string file;
    std::optional<std::string> name; // what the text makes
    Status status;
    std::optional<std::string> kind; // what the registry holds for this file now
    std::optional<std::filesystem::file_time_type> modified;
    std::uintmax_t size = 0;
};

class Host {
public:
    using Load = std::function<rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string>()>;
    using CompiledFrom = std::function<std::optional<std::uint64_t>(std::string_view kind)>;

    Host(Load load, CompiledFrom compiled_from)
        : load_(std::move(load)), compiled_from_(std::move(compiled_from)) {}

    // Scans the folder; true when a kind was added, replaced or removed.
    bool refresh(const std::filesystem::path& folder);

    // What the scanner knows, copied; a scan in progress is waited for.
    std::vector<Note> notes() const;
    std::vector<std::pair<std::string, std::filesystem::path>> sources() const;
    std::vector<std::pair<std::string, std::uint64_t>> script_hashes() const;

    // The notes of the last finished scan, at once, even while a scan runs:
    // for the editor's frames, which must never wait for a compile.
    std::vector<Note> finished_notes() const;

private:
    bool scan_file(Source& source, const std::filesystem::path& folder);

    Load load_;
    CompiledFrom compiled_from_;

    mutable std::mutex scan_lock_; // held for a whole scan and by the queries
    std::vector<Source> sources_;
    std::optional<std::filesystem::path> folder_;
    std::optional<rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string>> compiler_;

    mutable std::mutex finished_lock_; // held only to copy
    std::vector<Note> finished_;
};

// The process-wide scanner and its operations.
Host& host();
bool refresh(const std::filesystem::path& folder);
std::vector<Note> notes();
std::vector<Note> finished_notes();
std::vector<std::pair<std::string, std::filesystem::path>> sources();
std::vector<std::pair<std::string, std::uint64_t>> script_hashes();

// The name a source declares (declare name "..."), read without compiling.
std::optional<std::string> declared_name(std::string_view source);

} // namespace faust_host
