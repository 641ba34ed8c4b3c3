// Feeds arbitrary text to what the host reads of a compile program's answer
// before libfaust sees any of it: the answer's records with what one instance
// needs, and the checks of the bitcode against them. The text is read both as
// an answer and as bitcode on its own, whose header then stands for the
// instance the compile program made. Every input must end with an answer.
//
// What passes the checks is rewritten with the checks of its indices, which
// must still hold together: they only take an index and give it back, in a
// cell the instance now counts. The checked code is then run by the libfaust
// found here (FAUST chooses another), in the guard, with a watch before each
// access of a table or a delay line (faust_run.hpp): an index outside its
// table that gets past the checks is a fault. The bytes after the text's first
// NUL, if any, give a rate, the controls' values and the inputs' samples to
// run it with as well.

#include "faust_run.hpp"

#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"
#include "faust_host/libfaust.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace {

using namespace faust_host;

const libfaust::Faust* found_faust() {
    static const std::shared_ptr<libfaust::Faust> faust = [] {
        auto loaded = libfaust::Faust::load();
        if (!loaded) {
            std::fprintf(stderr, "no libfaust here: the checked code isn't run (%s)\n",
                         loaded.error().c_str());
            return std::shared_ptr<libfaust::Faust>();
        }
        return loaded.value();
    }();
    return faust.get();
}

void checks_hold(compiler::Reply reply, std::span<const std::uint8_t> values) {
    if (compiler::refusal(reply, {}))
        return;
    const auto refused = compiler::check_indices(reply, {});
    if (bitcode::problem(reply.bitcode, reply.instance))
        __builtin_trap();
    if (refused)
        return;
    if (const libfaust::Faust* faust = found_faust())
        if (auto fault = faust_fuzz::run_watched(*faust, reply, values)) {
            std::fprintf(stderr, "the index checks don't hold: %s\n", fault->c_str());
            __builtin_trap();
        }
}

} // namespace

// What libfaust loses when it refuses code it read (an assert of its
// optimiser, thrown while it makes an instance) is libfaust's own: the leak
// check leaves out what it allocated, and still sees the rest.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfaust.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto nul = std::find(input.begin(), input.end(), std::uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(data),
                                static_cast<std::size_t>(nul - input.begin()));
    const std::span<const std::uint8_t> values =
        nul == input.end() ? std::span<const std::uint8_t>() : input.subspan(text.size() + 1);
    if (auto answer = compiler::decode(text))
        if (answer->outcome)
            checks_hold(*answer->outcome, values);
    if (auto h = bitcode::header_of(text)) {
        compiler::Instance made;
        made.inputs = static_cast<std::uint64_t>(std::max<std::int64_t>(h->inputs, 0));
        made.outputs = static_cast<std::uint64_t>(std::max<std::int64_t>(h->outputs, 0));
        made.int_heap = h->int_heap;
        made.real_heap = h->real_heap;
        made.memory = bitcode::heap_bytes(h->int_heap, h->real_heap).value_or(0);
        checks_hold(compiler::Reply{std::string(text), "", made}, values);
    }
    return 0;
}
