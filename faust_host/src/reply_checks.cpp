#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"
#include "faust_host/libfaust.hpp"

#include "instance_memory.hpp"

#include <algorithm>

namespace faust_host::compiler {

using libfaust::mib;

std::optional<Problem> refusal(const Reply& reply, const Limits& limits) {
    const Instance& instance = reply.instance;
    const auto heaps = bitcode::heap_bytes(instance.int_heap, instance.real_heap);
    if (!heaps || std::max(*heaps, instance.memory) > limits.instance) {
        const std::string needs = heaps ? mib(std::max(*heaps, instance.memory)) + " of memory"
                                        : std::string("more memory than Faust can count");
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
    if (auto why = bitcode::problem(reply.bitcode, instance))
        return Problem{"the Faust compiler's answer doesn't hold together: " + *why, true};
    if (auto why = bitcode::too_deep(reply.bitcode))
        return Problem{*why, true};
    return std::nullopt;
}

std::optional<Problem> unknown_version(const Reply& reply, std::string_view version,
                                       const std::filesystem::path& library) {
    const auto header = bitcode::header_of(reply.bitcode);
    if (!header || header->file_version == bitcode::known_version)
        return std::nullopt;
    const std::string named =
        version.empty() ? std::string("libfaust") : "libfaust " + std::string(version);
    return Problem{named + " (" + libfaust::text_of(library.c_str()) + ") writes file version " +
                   std::to_string(header->file_version) +
                   " of the interpreter's code, which the host can't check; it plays only file "
                   "version " +
                   std::to_string(bitcode::known_version) +
                   ", which libfaust 2.54 and 2.83 write (set FAUST to choose another libfaust)"};
}

std::optional<Problem> check_indices(Reply& reply, const Limits& limits) {
    auto checked = bitcode::with_index_checks(reply.bitcode);
    // Code the checks can't be put into isn't played unchecked.
    if (!checked)
        return Problem{"the Faust compiler's answer doesn't hold together: the checks of its "
                       "indices can't be put into its code",
                       true};
    reply.bitcode = std::move(*checked);
    reply.instance.int_heap += 1;
    reply.instance.memory += 4;
    return refusal(reply, limits);
}

} // namespace faust_host::compiler
