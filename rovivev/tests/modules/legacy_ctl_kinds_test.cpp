// Every envelope, LFO, random, clock and sequencer kind: made by the factory
// with its spec's port counts, and free of heap use on the audio path.

#include "kel_testing/alloc_trap.hpp"
#include "modules/ctl_rig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

using ctl_test::Rig;

namespace {

// Both tests below walk this list, so a kind is covered once its name stands here, spelled as the
// factory and the built-in specs look it up.
constexpr std::string_view kinds[] = {
    "EnvD",     "EnvH",     "EnvADSR", "EnvADR",   "EnvAHD",     "ModADSR", "ModAHD",
    "EnvADDSR", "EnvMulti", "LfoA",    "LfoB",     "LfoC",       "LfoShpA", "RandomA",
    "RandomB",  "RndClkA",  "RndClkB", "RndTrig",  "RndPattern", "ClkGen",  "ClkDiv",
    "seqLev",   "seqVal",   "seqNote", "seqEvent", "seqCtr",
};

} // namespace

TEST(LegacyControlKinds, MadeWithTheirSpecsPortCounts) {
    for (std::string_view kind : kinds) {
        const rovivev::Context ctx(48000.0f);
        const auto m = rovivev::modules::create(kind, ctx);
        const auto* spec = rovivev::manifest::built_in(kind);
        // Both pointers are asserted before they are read. A failed assertion ends the test, so
        // later kinds go unchecked in that run.
        ASSERT_TRUE(m) << kind;
        ASSERT_TRUE(spec) << kind;
        EXPECT_EQ(m->n_in(), spec->inputs.size()) << kind;
        EXPECT_EQ(m->n_out(), spec->outputs.size()) << kind;
    }
}

TEST(LegacyControlKinds, AudioPathUsesNoHeap) {
    for (std::string_view kind : kinds) {
        Rig r(kind);
        // Sixteen flags set the limit on inputs here: a kind with more would be written past the
        // array. The buffers are made ahead of the block in which heap use counts as a failure.
        bool connected[16] = {};
        std::fill(connected, connected + r.in.size(), true);
        std::vector<float> lights(r.m->n_lights() + 1);
        float moved = 0;
        EXPECT_NO_HEAP({
            r.m->seed(1234);
            r.m->set_connected(std::span<const bool>(connected, r.in.size()));
            for (std::size_t i = 0; i < r.spec->params.size(); ++i)
                r.m->set_param(i, r.spec->params[i].to_real(r.spec->params[i].max));
            for (std::size_t i = 0; i < r.spec->modes.size(); ++i)
                r.m->set_mode(i, static_cast<std::uint8_t>(r.spec->modes[i].count - 1));
            for (int k = 0; k < 2000; ++k) {
                // Input i flips every 7 + i ticks: input 0 is low for ticks 0 to 6 and high for 7
                // to 13. The unequal periods make the inputs' edges fall in varied combinations.
                for (std::size_t i = 0; i < r.in.size(); ++i)
                    r.in[i] = (k / (7 + static_cast<int>(i))) % 2 ? 0.25f : -0.05f;
                r.tick();
            }
            r.m->knob_moves(r.in, r.ctx, [&](std::size_t, std::size_t, float o) { moved += o; });
            r.m->lights(lights);
            r.m->reset();
            r.tick();
        });
        (void)moved;
        // Full scale is half open, so an output of exactly 1 fails, and so does a NaN, for which
        // both comparisons are false.
        EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](float v) {
            return v >= -1.0f && v < 1.0f;
        })) << kind;
    }
}
