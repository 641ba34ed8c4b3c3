#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"

#include <algorithm>

namespace faust_host::compiler {

namespace {

std::string mib(std::uint64_t bytes) {
    return std::to_string(bytes / (1u << 20) + (bytes % (1u << 20) != 0)) + " MiB";
}

} // namespace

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
    if (auto why = bitcode::problem(reply.bitcode, instance))
        return Problem{"the Faust compiler's answer doesn't hold together: " + *why, true};
    if (auto why = bitcode::too_deep(reply.bitcode))
        return Problem{*why, true};
    return std::nullopt;
}

} // namespace faust_host::compiler
