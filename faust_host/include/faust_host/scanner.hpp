#pragma once

// The scan of the modules folder: every ".dsp" file directly in it is compiled
// when new or changed and its kind ("faust/" and the script's name) added to,
// replaced in or removed from the engine's registry of run-time kinds, with one
// note per file saying what became of it.
//
// A scan only lists the folder and reads the files that changed; their
// compiles run in processes of their own (compile_process.hpp), a few at a
// time, and register their kinds when they finish, which the registry's
// generation tells the engines. So nothing waits for a compile: not the scan,
// not the queries, not the owner's exit.

#include "faust_host/compile_process.hpp"
#include "faust_host/libfaust.hpp"
#include "faust_host/script.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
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
struct Compiling {
    bool operator==(const Compiling&) const = default;
};
// What became of a file: registered, left to the compiled-in kind, being
// compiled, or a problem.
using Status = std::variant<Registered, CompiledIn, Compiling, std::string>;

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
    std::uint64_t job = 0; // the compile of its current text, while one runs or waits
    std::weak_ptr<const script::Script> script; // what it registered, for its trouble
};

class Host {
public:
    using Load = std::function<rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string>()>;
    using CompiledFrom = std::function<std::optional<std::uint64_t>(std::string_view kind)>;

    // `how` starts the compile program; at most `at_once` compiles run together.
    // As the process ends its compiles stop as `stop` stops them, before the
    // end waits for their threads (rovivev/process_end.hpp).
    Host(Load load, CompiledFrom compiled_from, compiler::Options how = compiler::standard(),
         std::size_t at_once = 3);
    // Stops the compiles still running; never waits for them.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Scans the folder and starts the compiles it needs; true when a kind was
    // added, replaced or removed by the scan itself (compiles that finish
    // later raise the registry's generation).
    bool refresh(const std::filesystem::path& folder);

    // What the scanner knows, copied; waits only for a scan's reading of the
    // folder, never for a compile.
    std::vector<Note> notes() const;
    std::vector<std::pair<std::string, std::filesystem::path>> sources() const;
    std::vector<std::pair<std::string, std::uint64_t>> script_hashes() const;

    // The notes as last published, with what the kinds' modules met since
    // (one that stopped while it played), at once, even while a scan reads
    // the folder: for the editor's frames.
    std::vector<Note> finished_notes() const;

    // Stops every compile; none starts after, and none that ends is taken in.
    void stop();

    // Compiles of these kinds (those a playing patch or a session waiting to
    // be applied uses) go before the others and never wait for a slot the
    // others hold. Kinds asked for stay asked for.
    void want(const std::set<std::string>& kinds);

    // Texts whose compile was stopped (by its deadline, a crash or its
    // memory) are kept in this file too, so that no later start compiles them
    // again until they change. Read when the file changes; none keeps them
    // in this process only.
    void keep_stopped_in(std::optional<std::filesystem::path> file);

    // Whether a compile is waiting or running.
    bool compiling() const;
    // Waits until no compile waits or runs (each ends by its deadline): for
    // a program that plays once what the folder holds.
    void wait_for_compiles() const;
    // Waits until no compile of this file waits or runs; its compile goes
    // first meanwhile.
    void wait_for_compile_of(const std::filesystem::path& file);
    // Waits until no compile of these kinds waits or runs, or until `stop`
    // is asked for (from any thread); they go first meanwhile.
    void wait_for_kinds(const std::set<std::string>& kinds, std::stop_token stop = {});

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The process-wide scanner and its operations.
Host& host();
bool refresh(const std::filesystem::path& folder);
std::vector<Note> notes();
std::vector<Note> finished_notes();
std::vector<std::pair<std::string, std::filesystem::path>> sources();
std::vector<std::pair<std::string, std::uint64_t>> script_hashes();
void wait_for_compiles();
// Ends the process-wide scanner's compiles at once, their processes and
// folders with them: for a process that ends.
void end();
// Ends them as end() does, then waits until no thread is inside libfaust,
// which none enters after (libfaust::close): for a process about to run its
// exit handlers, which tear libfaust down. False when a thread was still
// inside at the deadline: the process should leave without its exit handlers.
bool leave();

// What a stopped compile's note adds: how to try again.
inline constexpr std::string_view try_again = "; change the file to compile it again";

// The name a source declares (declare name "..."), read without compiling.
std::optional<std::string> declared_name(std::string_view source);

} // namespace faust_host
