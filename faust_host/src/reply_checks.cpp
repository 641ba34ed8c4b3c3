/*
 * Judges a compile's reply, its bitcode together with the sizes and counts measured for an
 * instance, and words each ground for turning it down as a Problem; an empty result means none was
 * found. One check names the library and tells a header or file version the host can't read.
 * Another goes through size, ports, soundfiles, structure and stack depth, and stops at the first
 * fault. The step that puts index checks into the code changes the reply in place, then sends it
 * through that same series again.
 */
#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"
#include "faust_host/libfaust.hpp"

#include "instance_memory.hpp"

#include <algorithm>

namespace faust_host::compiler {

using libfaust::mib;

std::optional<Problem> refusal(const Reply& reply, const Limits& limits, std::string_view answer) {
    const Instance& instance = reply.instance;
    const auto heaps = bitcode::heap_bytes(instance.int_heap, instance.real_heap);
    // The empty case is tested first, so heaps is only read when it holds a count. A need equal to
    // the limit passes. The room instance_bytes adds for the library's records isn't counted here,
    // so the block taken later can be larger than the limit by that much.
    if (!heaps || std::max(*heaps, instance.memory) > limits.instance) {
        const std::string needs = heaps ? mib(std::max(*heaps, instance.memory)) + " of memory"
                                        : std::string("more memory than Faust can count");
        // Since mib rounds up, a need one byte over a limit of 512 MiB is told as 513 MiB, not as
        // the limit itself.
        return Problem{"its instance needs " + needs + ", more than the " + mib(limits.instance) +
                           " a Faust module may have (one is made for each voice)",
                       true};
    }
    // An honest script may have too many; told as such, not as a forged answer.
    for (const auto& [count, what] :
         {std::pair{instance.inputs, "inputs"}, std::pair{instance.outputs, "outputs"}})
        if (count > static_cast<std::uint64_t>(bitcode::max_ports))
            return Problem{"it has " + std::to_string(count) + " " + what + ", more than the " +
                               std::to_string(bitcode::max_ports) + " a module may have",
                           true};
    // Refused before the walk, which would refuse its code as libfaust's
    // fault; an instance would run it.
    if (bitcode::has_soundfiles(reply.bitcode))
        return Problem{"soundfiles aren't supported"};
    if (auto why = bitcode::problem(reply.bitcode, instance))
        return Problem{std::string(answer) + " doesn't hold together: " + *why};
    // Depth is looked at only in code the walk above found nothing wrong with.
    if (auto why = bitcode::too_deep(reply.bitcode))
        return Problem{*why, true};
    return std::nullopt;
}

namespace {

// A line of the bitcode as a note shows it: control characters written out,
// at most 60 bytes, valid UTF-8.
std::string shown(std::string_view line) {
    constexpr std::size_t most = 60;
    std::string out;
    for (const char c : line) {
        if (out.size() >= most)
            break;
        // Where plain char is signed, a byte such as 0xc3 would be negative, fall below 0x20 and
        // be escaped, which would break up every accented letter.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7f) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            // The high half comes first: 0x1b gives 1, then b.
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else
            out += c;
    }
    if (out.size() < line.size()) {
        // Cut where a character begins.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xc0) == 0x80)
            out.pop_back();
        // The loop stops at the character's first byte, which goes too: of a final c3 a9, a9 is
        // popped there and c3 here, even if the character was whole. An ASCII end stays.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xc0)
            out.pop_back();
        out += "\u2026";
    }
    // Null bytes were written out as \x00 above, so the C string doesn't end early at one.
    return libfaust::text_of(out.c_str());
}

} // namespace

std::string library_named(std::string_view version, const std::filesystem::path& library) {
    return (version.empty() ? std::string("libfaust") : "libfaust " + std::string(version)) + " (" +
           libfaust::text_of(library.c_str()) + ")";
}

std::optional<Problem> unknown_version(const Reply& reply, std::string_view version,
                                       const std::filesystem::path& library) {
    const std::string named = library_named(version, library);
    const std::string plays = "it plays only file version " +
                              std::to_string(bitcode::known_version) +
                              ", which libfaust 2.54 and 2.83 write (set FAUST to choose another "
                              "libfaust)";
    // A header of another layout (a newer libfaust's line more) is told
    // apart from a cut-short or forged answer by what libfaust wrote there.
    if (const auto fault = bitcode::header_fault(reply.bitcode)) {
        const std::string line = std::to_string(fault->line);
        const std::string wrote = fault->file_version
                                      ? "file version " + std::to_string(*fault->file_version) +
                                            " of the interpreter's code"
                                      : std::string("the interpreter's code");
        const std::string found = fault->text
                                      ? "line " + line + " is \"" + shown(*fault->text) + "\""
                                      : "it ends before line " + line;
        return Problem{named + " writes " + wrote + " with a header the host can't read (" + found +
                       ", where it expects \"" + std::string(fault->expected) + "\"); " + plays};
    }
    const auto header = bitcode::header_of(reply.bitcode);
    // A reply without a readable header version gets no verdict here, just as one of the known
    // version does.
    if (!header || header->file_version == bitcode::known_version)
        return std::nullopt;
    return Problem{named + " writes file version " + std::to_string(header->file_version) +
                   " of the interpreter's code, which the host can't check; " + plays};
}

std::optional<Problem> check_indices(Reply& reply, const Limits& limits, std::string_view answer) {
    auto checked = bitcode::with_index_checks(reply.bitcode);
    // Code the checks can't be put into isn't played unchecked.
    if (!checked)
        return Problem{std::string(answer) +
                       " doesn't hold together: the checks of its indices can't be put into its "
                       "code"};
    reply.bitcode = std::move(*checked);
    // The counts must grow with the code before refusal compares the two. A reply that was exactly
    // at the memory limit is refused now, and a second run on the same reply would add to the
    // counts again.
    reply.instance.int_heap += 1;
    reply.instance.memory += 4;
    return refusal(reply, limits, answer);
}

} // namespace faust_host::compiler
