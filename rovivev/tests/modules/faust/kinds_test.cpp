// The compiled-in Faust kinds as the factory makes them: port counts, no heap
// on the audio path, and no module (rather than an ended process) without memory.

#include "rovivev/manifest.hpp"
#include "rovivev/modules/create.hpp"

#include "kel_testing/alloc_trap.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace rovivev;
using rovivev::testkit::ModuleHarness;

namespace {

constexpr std::string_view kinds[] = {"faust/MoogLP", "faust/Comb", "faust/Notch"};

} // namespace

TEST(FaustKinds, MadeWithTheirSpecsPortCounts) {
    struct Case {
        std::string_view kind;
        std::size_t in, out;
    } cases[] = {{"faust/MoogLP", 1, 1}, {"faust/Comb", 3, 3}, {"faust/Notch", 3, 2}};
    for (const Case& c : cases) {
        for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
            module::Box m = modules::create(c.kind, Context(rate));
            ASSERT_NE(m, nullptr) << c.kind;
            const spec::Spec* s = manifest::built_in(c.kind);
            ASSERT_NE(s, nullptr) << c.kind;
            EXPECT_EQ(m->n_in(), c.in) << c.kind;
            EXPECT_EQ(m->n_out(), c.out) << c.kind;
            EXPECT_EQ(m->n_in(), s->inputs.size()) << c.kind;
            EXPECT_EQ(m->n_out(), s->outputs.size()) << c.kind;
        }
    }
}

TEST(FaustKinds, AudioThreadCallsDoNotTouchTheHeap) {
    for (std::string_view kind : kinds) {
        ModuleHarness h(kind, 48000.0f);
        ASSERT_TRUE(h.made()) << kind;
        for (std::size_t i = 0; i < h.spec().inputs.size(); ++i)
            h.input(i, 0.3f + 0.1f * static_cast<float>(i)); // plugged before the trap
        module::Module& m = h.module();
        const spec::Spec& s = h.spec();
        const bool none[3] = {false, false, false};
        const bool all[3] = {true, true, true};
        EXPECT_NO_HEAP({
            h.run(64);
            for (std::size_t k = 0; k < s.params.size(); ++k) {
                m.set_param(k, s.params[k].max);
                h.tick();
                m.set_param(k, s.params[k].min);
                h.tick();
                m.set_param(k, s.params[k].default_);
            }
            m.set_param(s.params.size() + 3, 1.0f);
            m.set_connected(std::span<const bool>(none, m.n_in()));
            h.context().pitch = 0.1f;
            h.context().gate = 1.0f;
            h.run(64);
            m.set_connected(std::span<const bool>(all, m.n_in()));
            m.set_connected({});
            m.reset();
            h.run(64);
        }) << kind;
    }
}

// Under the sanitizers a process without memory ends inside their own
// runtime (it needs fresh pages for a new thread's storage), so there the
// question cannot be asked.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Runs in a fresh child process: takes away all further memory, then builds
// the kind. Exits with 0 when no module came back.
[[noreturn]] void build_without_memory(std::string_view kind) {
    Context ctx(48000.0f);
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const auto now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    // Use up what the allocator still holds, in every size class; the blocks
    // are kept so that the calls cannot be left out.
    static std::vector<void*>* kept = new std::vector<void*>();
    kept->reserve(1 << 16);
    const rlimit limit{now, now};
    setrlimit(RLIMIT_AS, &limit);
    auto drain = [](std::size_t size) {
        while (void* p = std::malloc(size)) {
            if (kept->size() < kept->capacity())
                kept->push_back(p);
        }
    };
    for (std::size_t size = std::size_t{1} << 20; size >= 16; size /= 2)
        drain(size);
    for (std::size_t size = 16; size <= 4096; size += 16)
        drain(size);
    module::Box m = modules::create(kind, ctx);
    std::_Exit(m == nullptr ? 0 : 1);
}

} // namespace

// Making a module when memory has run out gives no module instead of ending
// the process: the builder leaves the module out and warns.
TEST(FaustKindsDeathTest, OutOfMemoryMakesNoModule) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process for each case
    for (std::string_view kind : kinds)
        EXPECT_EXIT(build_without_memory(kind), ::testing::ExitedWithCode(0), "") << kind;
}
#endif
