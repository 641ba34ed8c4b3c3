// Feeds arbitrary text to what the host reads of a compile program's answer
// before libfaust sees any of it: the answer's records with what one instance
// needs, and the checks of the bitcode against them. The text is read both as
// an answer and as bitcode on its own, whose header then stands for the
// instance the compile program made. Every input must end with an answer.
//
// What passes the checks is rewritten with the checks of its indices, which
// must still hold together: they only take an index and give it back, in a
// cell the instance now counts.

#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace faust_host;

void checks_hold(compiler::Reply reply) {
    if (compiler::refusal(reply, {}))
        return;
    compiler::check_indices(reply, {});
    if (bitcode::problem(reply.bitcode, reply.instance))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto answer = compiler::decode(text))
        if (answer->outcome)
            checks_hold(*answer->outcome);
    if (auto h = bitcode::header_of(text)) {
        compiler::Instance made;
        made.inputs = static_cast<std::uint64_t>(std::max<std::int64_t>(h->inputs, 0));
        made.outputs = static_cast<std::uint64_t>(std::max<std::int64_t>(h->outputs, 0));
        made.int_heap = h->int_heap;
        made.real_heap = h->real_heap;
        made.memory = bitcode::heap_bytes(h->int_heap, h->real_heap).value_or(0);
        checks_hold(compiler::Reply{std::string(text), "", made});
    }
    return 0;
}
