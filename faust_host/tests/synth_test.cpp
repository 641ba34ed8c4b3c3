/*
 * Plays a constant input through a gain script in a built synth and checks that the knob scales
 * the output. The script's folder must be scanned and its compiles finished before the patch is
 * built.
 */
#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "rovivev/synth.hpp"
#include "support/fx_chain.hpp"

#include <gtest/gtest.h>

namespace {

using faust_host::testing::TempFolder;
namespace patch = rovivev::patch;

// Host input -> faust/SynthGain (knob at `gain`) -> main output, in the effects area.
float played(float gain) {
    patch::Patch p = rovivev::testkit::fx_chain("faust/SynthGain", {gain});
    auto synth = rovivev::Synth::build(p, 1, 64, 48000.0f);
    // NaN would pass EXPECT_NE against 0 but fails EXPECT_FLOAT_EQ, so a build with warnings still
    // fails the test.
    if (!synth || !synth->warnings.empty())
        return NAN;
    std::vector<float> in(64, 0.5f), left(64), right(64);
    std::array<std::span<const float>, 2> ins{in, in};
    std::array<std::span<float>, 2> outs{left, right};
    synth->process_on(ins, outs, false, nullptr);
    return left[63];
}

TEST(SynthWithScript, GainScriptPlaysInAPatch) {
    ASSERT_TRUE(faust_host::testing::real_faust());
    TempFolder modules, empty;
    modules.write("SynthGain.dsp", "process = *(hslider(\"Gain\", 1, 0, 4, 0.01));\n");
    faust_host::refresh(modules.path());
    faust_host::wait_for_compiles();
    const float unity = played(1.0f);
    EXPECT_NE(unity, 0.0f);
    // Compared with the unity run, so any fixed gain in the chain cancels out.
    EXPECT_FLOAT_EQ(played(0.25f), 0.25f * unity);
    faust_host::refresh(empty.path());
}

} // namespace
