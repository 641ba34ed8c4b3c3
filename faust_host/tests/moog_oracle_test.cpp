// The compiled-in MoogLP against the Faust libraries' moog_vcf, compiled as a
// script and run through the interpreter on the same noise.

#include "faust_fixture.hpp"

#include "faust_host/script.hpp"

#include "rovivev/modules/create.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using faust_host::testing::real_faust;

TEST(MoogOracle, BuiltInMatchesTheFaustLibraries) {
    ASSERT_TRUE(real_faust());
    const std::string source = "import(\"stdfaust.lib\");\n"
                               "process = ve.moog_vcf(hslider(\"Res\", 0.5, 0, 1, 0.001), "
                               "hslider(\"Freq\", 1000, 20, 20000, 1));\n";
    auto program = real_faust()->compile("MoogOracle", source, "/nonexistent");
    ASSERT_TRUE(program) << program.error().text;
    auto script = faust_host::script::Script::make(real_faust(), std::move(*program), "MoogOracle");
    ASSERT_TRUE(script) << script.error();
    // Controls come sorted by label: Freq, then Res, as the built-in kind's knobs.
    ASSERT_EQ((*script)->spec().params[0].name, "Freq");

    // Each of the 27 combinations gets a fresh pair of modules, so both filters start from the
    // same state and nothing rings over from the settings before.
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (float freq : {100.0f, 1000.0f, 5000.0f}) {
            for (float res : {0.0f, 0.5f, 0.9f}) {
                rovivev::Context ctx(rate);
                auto faust = (*script)->create(ctx);
                auto built_in = rovivev::modules::create("faust/MoogLP", ctx);
                ASSERT_TRUE(faust && built_in);
                // The two share their parameter indices, 0 for Freq and 1 for Res; the check on
                // the script's first parameter above guards that order.
                for (auto* m : {faust.get(), built_in.get()}) {
                    m->set_param(0, freq);
                    m->set_param(1, res);
                }
                // Restarting the seed gives every combination the same noise.
                std::uint32_t seed = 12345;
                double diff = 0.0, ref = 0.0;
                for (int n = 0; n < 8192; ++n) {
                    seed = seed * 1664525u + 1013904223u;
                    // The shift leaves 24 bits, which a float holds exactly, so the noise lies in
                    // [-1, 1): 0 gives -1, 8388608 gives 0.
                    const std::array<float, 1> in{static_cast<float>(seed >> 8) / 8388608.0f -
                                                  1.0f};
                    std::array<float, 1> a{}, b{};
                    faust->tick(in, a, ctx);
                    built_in->tick(in, b, ctx);
                    diff += (double(a[0]) - b[0]) * (double(a[0]) - b[0]);
                    ref += double(a[0]) * a[0];
                }
                // The error is relative to the script's output: a ref of 400 allows a diff of up
                // to about 4e-6. Were the script silent, the division would give NaN or infinity
                // and the check would fail.
                EXPECT_LE(std::sqrt(diff / ref), 1e-4)
                    << "rate " << rate << " freq " << freq << " res " << res;
            }
        }
    }
}

} // namespace
