#pragma once

// The interpreter factory as the compile program hands it over: libfaust's
// bitcode, a text of lines. libfaust reads it back without checking what it
// reads (a cut-short text, a heap of a negative size or an offset past the
// heap's end crash its reader or the instance), so the host reads it first and
// takes only bitcode that holds together and agrees with what the compile
// program found when it made an instance.

#include "faust_host/compile_process.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace faust_host::bitcode {

// The file version of the interpreter's code whose instructions the host
// knows, and so can check: libfaust 2.54 and 2.83 write it. Code of any
// other version is refused.
inline constexpr std::int64_t known_version = 8;

// The header lines that size an instance.
struct Header {
    std::int64_t file_version = 0;
    std::int64_t inputs = 0;
    std::int64_t outputs = 0;
    std::int64_t int_heap = 0;  // entries of 4 bytes
    std::int64_t real_heap = 0; // entries of 4 bytes (single precision)
    std::int64_t sr_offset = 0;
    std::int64_t count_offset = 0;
    std::int64_t iota_offset = -1;
};

// The header of the bitcode; none when its first lines aren't one.
std::optional<Header> header_of(std::string_view bitcode);

// Where the header stops being the one libfaust 2.54 and 2.83 write (a newer
// libfaust's may have a line more, or another layout): the line, from 1,
// with its text (none when the bitcode ends before it) and what the host
// expects there, and the file version the second line gives, if it gives one.
struct HeaderFault {
    std::size_t line = 0;
    std::optional<std::string_view> text; // inside the bitcode
    std::string_view expected;
    std::optional<std::int64_t> file_version;
};

// None when the header, and the first section's name after it, are as
// libfaust writes them.
std::optional<HeaderFault> header_fault(std::string_view bitcode);

// The bytes of an instance's two heaps; none when a heap's size is negative
// (the compiler counted past its integers) or the sum passes 64 bits.
std::optional<std::uint64_t> heap_bytes(std::int64_t int_heap, std::int64_t real_heap);

// The most inputs and outputs a script's module may have.
inline constexpr std::int64_t max_ports = 256;

// Why the bitcode can't be read as the program the compile program describes
// in `instance`, or none: the whole text must be the layout libfaust writes,
// of the known file version, its counts and heap sizes those of `instance`,
// and every place an instruction or a control names inside its heap.
std::optional<std::string> problem(std::string_view bitcode, const compiler::Instance& instance);

// Whether the program has a soundfile: a control of one, or code that reads
// one's fields. The code libfaust writes to start its instances tests each
// soundfile's cell against the entry below the empty stack of reals, one
// entry further down for each soundfile; problem() refuses such code.
bool has_soundfiles(std::string_view bitcode);

// The most libfaust's interpreter holds at once while it runs a program:
// values on its stack of reals and on its stack of integers, and places to
// return to from the blocks of loops, conditions and selections. Counted on
// the code as the compiler wrote it: the optimiser that rewrites the code
// when an instance is made only ever needs fewer, for code whose every
// instruction takes values of the kinds given for it (problem() refuses
// other code).
struct Depth {
    std::int64_t real = 0;
    std::int64_t integer = 0;
    std::int64_t returns = 0;
};

// The depth of the program; none when it doesn't hold together (problem()
// says why).
std::optional<Depth> depth_of(std::string_view bitcode);

// Why the interpreter can't run the program: it needs more of its stacks
// than the interpreter has, which it never checks as it runs. None when the
// program fits or its depth can't be known.
std::optional<std::string> too_deep(std::string_view bitcode);

// The program with a check before each load from or store into a table or
// a delay line whose index the instructions just before it don't keep inside
// it: the index passes through one more cell past the integer heap's end
// (int_heap_size grows by one), and one outside its table traps with the
// remainder of guard::index_dividend by zero, which stops the script as any
// trap does. For bitcode that holds together (problem()); none for code of
// another file version.
std::optional<std::string> with_index_checks(std::string_view bitcode);

} // namespace faust_host::bitcode
