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
};

struct Reply {
    std::string bitcode;     // the interpreter factory
    std::string description; // the compiler's JSON description of the program
};

struct Problem {
    std::string text;
    // The compile was stopped (a crash, its deadline, its memory): the same
    // text is refused again without a compile until it changes.
    bool remember = false;
    // Stopped because the caller asked; not an answer about the script.
    bool cancelled = false;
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

} // namespace faust_host::compiler
