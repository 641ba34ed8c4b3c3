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

// The legacy effect, delay and filter kinds of this family.
constexpr std::string_view kinds[] = {
    "Reverb",    "Compress", "FltPhase",  "FltComb",     "FltVoice",   "EqPeak",     "Eq2Band",
    "Eq3Band",   "Vocoder",  "DelayA",    "DelayB",      "DlySingleA", "DlySingleB", "DelayDual",
    "DlyStereo", "DlyEight", "DelayQuad", "DlyShiftReg", "DlyClock",   "stChorus",   "Phaser",
    "Flanger",   "PShift",   "FreqShift", "scratch",     "Digitizer",
};

// The kinds that hold a delay memory or a large state of their own.
constexpr std::string_view memory_kinds[] = {
    "Reverb",     "Compress",   "FltComb",   "Vocoder",   "DelayA",   "DelayB",
    "DlySingleA", "DlySingleB", "DelayDual", "DlyStereo", "DlyEight", "DelayQuad",
    "stChorus",   "Flanger",    "PShift",    "scratch",
};

} // namespace

TEST(LegacyEffectKinds, MadeWithTheirSpecsPortCounts) {
    Context ctx(48000.0f);
    for (std::string_view kind : kinds) {
        module::Box m = modules::create(kind, ctx);
        ASSERT_NE(m, nullptr) << kind;
        const spec::Spec* s = manifest::built_in(kind);
        ASSERT_NE(s, nullptr) << kind;
        EXPECT_EQ(m->n_in(), s->inputs.size()) << kind;
        EXPECT_EQ(m->n_out(), s->outputs.size()) << kind;
    }
}

TEST(LegacyEffectKinds, AudioThreadCallsDoNotTouchTheHeap) {
    for (std::string_view kind : kinds) {
        ModuleHarness h(kind, 48000.0f);
        ASSERT_TRUE(h.made()) << kind;
        for (std::size_t i = 0; i < h.spec().inputs.size(); ++i)
            h.input(i, 0.3f + 0.1f * static_cast<float>(i)); // plugged before the trap
        module::Module& m = h.module();
        const spec::Spec& s = h.spec();
        float moved = 0.0f;
        std::vector<float> lights(m.n_lights());
        EXPECT_NO_HEAP({
            h.run(64);
            for (std::size_t k = 0; k < s.params.size(); ++k) {
                m.set_param(k, s.params[k].to_real(s.params[k].max));
                h.tick();
                m.set_param(k, s.params[k].to_real(s.params[k].min));
                h.tick();
                m.set_param(k, s.params[k].to_real(s.params[k].default_));
            }
            for (std::size_t k = 0; k < s.modes.size(); ++k) {
                m.set_mode(k, static_cast<std::uint8_t>(s.modes[k].count - 1));
                h.tick();
                m.set_mode(k, s.modes[k].default_);
            }
            m.set_param(s.params.size() + 3, 1.0f);
            m.set_mode(s.modes.size() + 3, 1);
            m.knob_moves(h.inputs(), h.context(),
                         [&](std::size_t, std::size_t, float offset) { moved += offset; });
            m.lights(lights);
            m.seed(12345);
            m.reset();
            h.context() = Context(96000.0f); // a new rate is picked up on the audio thread
            h.run(64);
        }) << kind;
    }
}

#if defined(__linux__)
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

// Building a module when memory has run out gives no module instead of ending
// the process: the builder leaves the module out and warns.
TEST(LegacyEffectKindsDeathTest, OutOfMemoryMakesNoModule) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process for each case
    for (std::string_view kind : memory_kinds)
        EXPECT_EXIT(build_without_memory(kind), ::testing::ExitedWithCode(0), "") << kind;
}
#endif
