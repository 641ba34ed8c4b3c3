// Checks every legacy oscillator, noise, percussion, shaper and filter kind
// against its spec and the real-time rules.

#include "modules/legacy_rig.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using legacy_test::Rig;

namespace {

// Each test below loops over this list, so a new kind gets the whole set of checks by being named
// here.
const std::string_view kinds[] = {
    "OscA",       "OscB",      "OscC",      "OscD",     "OscPM", "OscDual",  "OscMaster",
    "OscShpA",    "OscShpB",   "Operator",  "DXRouter", "Noise", "OscNoise", "MetNoise",
    "OscPerc",    "DrumSynth", "OscString", "Clip",     "Rect",  "shpExp",   "saturate",
    "WaveWrap",   "Overdrive", "shpStatic", "FltLP",    "FltHP", "FltMulti", "FltNord",
    "FltClassic", "FltStatic", "WahWah",
};

TEST(LegacyKinds, MadeWithTheSpecsPortCounts) {
    rovivev::Context ctx(48000.0f);
    for (std::string_view kind : kinds) {
        auto m = rovivev::modules::create(kind, ctx);
        // Assertions rather than expectations, since the counts below are read through both
        // pointers.
        ASSERT_TRUE(m) << kind;
        const auto* spec = rovivev::manifest::spec(kind);
        ASSERT_TRUE(spec) << kind;
        EXPECT_EQ(m->n_in(), spec->inputs.size()) << kind;
        EXPECT_EQ(m->n_out(), spec->outputs.size()) << kind;
    }
}

TEST(LegacyKinds, AudioThreadCallsNeverTouchTheHeap) {
    for (std::string_view kind : kinds) {
        for (float rate : {44100.0f, 96000.0f}) {
            Rig r(kind, rate);
            const std::size_t n_params = r.spec.params.size();
            const std::size_t n_modes = r.spec.modes.size();
            // The span handed over covers as many flags as the kind has inputs, so a spec may have
            // at most 16.
            std::array<bool, 16> connected{};
            connected.fill(true);
            float sum = 0;
            auto report = [&](std::size_t, std::size_t, float o) { sum += o; };
            // The knob and mode loops run one step past the end on purpose: index n_params arrives
            // with knob 0's maximum, and neither it nor the surplus mode index may allocate.
            EXPECT_NO_HEAP({
                r.m->seed(1234);
                r.m->set_connected(std::span<const bool>(connected.data(), r.spec.inputs.size()));
                for (std::size_t i = 0; i <= n_params; ++i)
                    r.m->set_param(i, r.spec.params[i < n_params ? i : 0].max);
                for (std::size_t i = 0; i <= n_modes; ++i)
                    r.m->set_mode(i, 1);
                for (int n = 0; n < 256; ++n) {
                    for (std::size_t i = 0; i < r.in.size(); ++i)
                        r.in[i] = std::sin(0.01f * float(n * (i + 1)));
                    // The gate is high for the first 128 samples and low for the other 128, so the
                    // code that runs after a release is under the heap check too.
                    r.ctx.gate = n < 128 ? 1.0f : 0.0f;
                    r.m->tick(r.in, r.out, r.ctx);
                    sum += r.out[0];
                }
                r.m->knob_moves(r.in, r.ctx, report);
                r.m->reset();
            }) << kind;
            // The outputs still hold the frame of the last tick, because reset is not handed the
            // buffer.
            for (float x : r.out)
                EXPECT_TRUE(std::isfinite(x)) << kind;
        }
    }
}

TEST(LegacyKinds, FactoryStartMatchesTheSpecDefaults) {
    // A module straight from the factory behaves as one given every default
    // knob and mode, before the patch's values arrive.
    for (std::string_view kind : kinds) {
        // The rig's constructor has already sent every default knob and mode; the module made
        // below gets none of them.
        Rig set(kind);
        rovivev::Context ctx(48000.0f);
        auto raw = rovivev::modules::create(kind, ctx);
        // Sized from the rig and not from the spec: the rig keeps at least one output slot, and
        // vectors of different lengths would compare unequal.
        std::vector<float> out(set.out.size());
        for (int n = 0; n < 256; ++n) {
            for (std::size_t i = 0; i < set.in.size(); ++i)
                set.in[i] = set.spec.inputs[i].normal + 0.3f * std::sin(0.05f * float(n * (i + 1)));
            // The two modules have separate contexts, so the gate has to be set in both or they
            // would part for a reason unrelated to defaults.
            set.ctx.gate = ctx.gate = n < 128 ? 1.0f : 0.0f;
            raw->tick(set.in, out, ctx);
            set.tick();
            // Exact equality on whole frames: a default that differs by one rounding step fails,
            // and so does a NaN.
            ASSERT_EQ(out, set.out) << kind << " sample " << n;
        }
    }
}

TEST(LegacyKinds, KnobIndicesBeyondTheSpecAreIgnored) {
    for (std::string_view kind : kinds) {
        // Twins with the same defaults; b alone receives the stray indices, the first one past the
        // end and one far beyond it.
        Rig a(kind), b(kind);
        b.m->set_param(b.spec.params.size(), 1.0f);
        b.m->set_param(200, 0.0f);
        b.m->set_mode(b.spec.modes.size(), 1);
        for (std::size_t i = 0; i < a.in.size(); ++i)
            a.in[i] = b.in[i] = 0.1f * float(i + 1);
        // The rig's tick returns the first output, so that is the one compared.
        for (int n = 0; n < 64; ++n)
            ASSERT_EQ(a.tick(), b.tick()) << kind;
    }
}

} // namespace
