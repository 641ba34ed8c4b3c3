#pragma once

// Compiling a Faust script in a process of its own: the compile program
// (kel_faust_compile, shipped beside each product's binary) runs the checks
// on what the script imports and the compiler, and hands back the compiled
// interpreter factory as bitcode with the compiler's description of the
// program. A compile that crashes, runs past its deadline or its memory costs
// only that script; nothing the compiler does reaches the host's process.

#include "rovivev/result.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faust_host::compiler {

inline constexpr std::string_view program_name = "kel_faust_compile";

// The heaviest examples that come with Faust (the virtual-analog one with its
// browser interface) took 44 s of processor time, 230 s and 700 MiB here on a
// machine busy five times over; most take well under a second. A compile
// never holds anything back, so the limits leave a wide margin.
struct Limits {
    std::chrono::seconds deadline{600}; // wall-clock time
    std::chrono::seconds processor{300};
    std::uint64_t memory = std::uint64_t{3} << 30; // address space, bytes
    // What one instance of a script may take. A module of the voice area
    // makes one instance for each of the engine's 32 voices, so a script may
    // take up to 2 GiB. The largest of the examples that come with Faust (a
    // multi-tap delay) takes 24 MiB; most take a few kilobytes.
    std::uint64_t instance = std::uint64_t{64} << 20;
};

// How the compile process is started.
struct Options {
    std::filesystem::path program;
    Limits limits;
    // Its whole environment ("NAME=value"); empty in the products, so that
    // nothing from outside (FAUST_LIB_PATH, a preloaded library) steers it.
    std::vector<std::string> environment;
};

// The program beside the binary that holds this code (the plug-in's library
// inside its bundle, or the program), the standard limits, no environment.
Options standard();

struct Request {
    std::filesystem::path library; // the libfaust file to open
    std::filesystem::path include; // the installation's library folder
    std::filesystem::path folder;  // the modules folder
    std::string name;              // the name the program is compiled under
    std::string source;
    // The largest instance the compile program makes on trial, in bytes.
    std::uint64_t instance = Limits{}.instance;
};

// What one instance of the compiled program needs, as the compile program
// found when it made and initialised one.
struct Instance {
    std::uint64_t inputs = 0;
    std::uint64_t outputs = 0;
    // Entries of the instance's integer and real heaps, as the bitcode gives
    // them (a program too large for the compiler to count has a negative one).
    std::int64_t int_heap = 0;
    std::int64_t real_heap = 0;
    // The bytes one instance holds; for one over the limit, what its heaps
    // would take (it isn't made then).
    std::uint64_t memory = 0;

    bool operator==(const Instance&) const = default;
};

struct Reply {
    std::string bitcode;     // the interpreter factory
    std::string description; // the compiler's JSON description of the program
    Instance instance;
};

struct Problem {
    std::string text;
    // The compile was stopped (a crash, its deadline, its memory): the same
    // text is refused again without a compile until it changes.
    bool remember = false;
    // Stopped because the caller asked; not an answer about the script.
    bool cancelled = false;
    // Stopped by libfaust itself (it crashed, or took all the memory a
    // compile is given): another libfaust may compile the same text, so the
    // stop is remembered only for the libfaust that made it.
    bool of_libfaust = false;
};

// The files the checks followed, in order, when they let the script through
// to the compiler; none when they refused it.
using Reached = std::optional<std::vector<std::string>>;

// What a compile stopped because the caller asked gives.
inline rovivev::Failure<Problem> cancelled_compile() {
    return rovivev::fail(Problem{"the compile was cancelled", false, true});
}

// Runs the compile program and waits for its answer, at most until the
// deadline, and stops it at once when `cancelled` becomes true. `reached`,
// when given, gets what the checks followed.
rovivev::Result<Reply, Problem> run(const Request& request, const Options& options,
                                    const std::atomic<bool>& cancelled, Reached* reached = nullptr);

// The words for an answer whose code doesn't hold together, where it isn't
// known which libfaust wrote it.
inline constexpr std::string_view some_answer = "the Faust compiler's answer";

// Why the host won't read the reply into a factory: its instance needs more
// memory than `limits` lets a script take, or has more ports than a module
// may have, which is remembered as a stopped compile is; or its bitcode
// doesn't agree with the instance the compile program made, told as
// `answer` ("the answer of libfaust 2.83.3 (/usr/lib/...)") and not
// remembered, since another libfaust may write code that does. None when the
// reply may be read.
std::optional<Problem> refusal(const Reply& reply, const Limits& limits,
                               std::string_view answer = some_answer);

// How a note names the libfaust of that version and file:
// "libfaust 2.83.3 (/usr/lib/x86_64-linux-gnu/libfaust.so.2)".
std::string library_named(std::string_view version, const std::filesystem::path& library);

// Why the host won't read a reply from the libfaust of that version and
// file: its code is of a file version whose instructions the host doesn't
// know (bitcode::known_version), or its header isn't the one libfaust 2.54
// and 2.83 write, so it can't check it; the note says what it wrote. Not
// remembered: another libfaust may compile the same text. None for code of
// the known version under that header.
std::optional<Problem> unknown_version(const Reply& reply, std::string_view version,
                                       const std::filesystem::path& library);

// Adds the checks of indices to a reply refusal() took (bitcode::
// with_index_checks), with the cell they take counted in its instance; why
// the reply is refused after them (their values may pass the interpreter's
// room, or the checks can't be put into its code, told as refusal() tells
// code that doesn't hold together), or none.
std::optional<Problem> check_indices(Reply& reply, const Limits& limits,
                                     std::string_view answer = some_answer);

// Ends every compile of the process now, before it returns: each compile
// program is killed and its folder removed. None starts after. For the end of
// the process, whose threads may never run again.
void end_all();

// The temporary folder of each compile is named after the process:
// "kelvane-faust-<process number>-" and six characters.
inline constexpr std::string_view folder_prefix = "kelvane-faust-";
// Removes the compile folders of processes that ended without removing them
// (killed, or crashed); those of live processes stay.
void remove_abandoned_folders(const std::filesystem::path& temporary);

// What the compile program answers: the compiled program or why there is
// none, and what its checks followed.
struct Answer {
    rovivev::Result<Reply, std::string> outcome;
    Reached reached;
};

// The answer as the compile program writes it: records of a word, a space,
// the length in decimal, a line feed and that many bytes.
std::string encode(const Answer& answer);
// Reads an answer; none when it isn't one.
std::optional<Answer> decode(std::string_view text);

// The exit status of the compile program when it ran out of memory.
inline constexpr int out_of_memory = 3;

// The address space the compile program keeps to when given `memory`: that,
// or less where the process that started it may have no more (its hard
// limit, which a caller such as `ulimit -v` set).
std::uint64_t address_space(std::uint64_t memory);

} // namespace faust_host::compiler
