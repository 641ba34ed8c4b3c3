#pragma once

// Runs checked Faust code the way a script module runs it, to show that the
// index checks hold: every load from and store into a table or a delay line
// gets a watch in front of it, after the host's own check, that notes an
// index outside the table in two cells of the instance (a control's cell the
// harness reads) and then stops the call, so that the access never happens.
// A check that lets an index outside through, or an access the checks
// wrongly took for one inside, shows as a noted index.
//
// The watched code also stops where it would otherwise do what the checks
// don't cover and the compiler never writes (a frame of an input or output
// outside the block, a sound field, a loop that runs longer than the longest
// table or block its section reaches: one that never ends, which also ends
// the run), so that any code the host takes runs here without harm.

#include "faust_host/compile_process.hpp"
#include "faust_host/libfaust.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace faust_fuzz {

namespace compiler = faust_host::compiler;

// Frames of each block the code runs.
inline constexpr std::int64_t frames = 16;

// One watched access.
struct Site {
    std::string section;
    std::string name;        // kLoadIndexedReal, ...
    std::int64_t table = 0;  // where the table starts in its heap
    std::int64_t length = 0; // its entries
};

struct Watched {
    std::string bitcode;
    compiler::Instance instance;
    std::vector<Site> sites;
};

// The label of the control whose cell holds what the watches noted: the
// number of the site (from 1), then the index there.
inline constexpr std::string_view noted_label = "index outside";

// The code with its watches, for code that holds together (bitcode::
// problem()); none for code that reads sound fields, which the host never
// plays.
std::optional<Watched> watched(std::string_view bitcode, const compiler::Instance& instance);

// Runs the checked code with its watches in the guard: instance starts and
// blocks, with the controls and inputs at their ends, at values that aren't
// numbers or are past any table, and at the values `values` gives. What a
// watch noted, or none.
std::optional<std::string> run_watched(const faust_host::libfaust::Faust& faust,
                                       const compiler::Reply& checked,
                                       std::span<const std::uint8_t> values);

} // namespace faust_fuzz
