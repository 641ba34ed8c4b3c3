#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"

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

std::optional<Problem> check_indices(Reply& reply, const Limits& limits) {
    auto checked = bitcode::with_index_checks(reply.bitcode);
    if (!checked)
        return std::nullopt;
    reply.bitcode = std::move(*checked);
    reply.instance.int_heap += 1;
    reply.instance.memory += 4;
    return refusal(reply, limits);
}

} // namespace faust_host::compiler
