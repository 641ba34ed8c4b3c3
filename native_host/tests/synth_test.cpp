// The SDK's example module, installed in a modules folder, plays in a patch
// like any other module.

#include "support.hpp"

#include "native_host/scan.hpp"

#include "rovivev/synth.hpp"
#include "support/fx_chain.hpp"

#include <gtest/gtest.h>

#include <array>

namespace native_host {
namespace {

namespace patch = rovivev::patch;

// Host input -> the example gain (knob at `gain`) -> main output, in the effects area.
float played(float gain) {
    patch::Patch p = rovivev::testkit::fx_chain("native/Example/Gain", {gain, 0.0f});
    auto synth = rovivev::Synth::build(p, 1, 64, 48000.0f);
    if (!synth || !synth->warnings.empty())
        return -1.0f;
    std::vector<float> in(64, 0.5f), left(64), right(64);
    std::array<std::span<const float>, 2> ins{in, in};
    std::array<std::span<float>, 2> outs{left, right};
    synth->process_on(ins, outs, false, nullptr);
    return left[63];
}

TEST(SynthWithNative, ExampleModulePlaysOnTheEffectsArea) {
    const std::filesystem::path folder = temp_folder() / "example_modules";
    native_test::write_file(folder / "Example" / "gain.so",
                            native_test::file_bytes(EXAMPLE_MODULE));
    ASSERT_TRUE(refresh_with(folder, {}, true, {}));
    ASSERT_TRUE(native("native/Example/Gain"));
    const float unity = played(1.0f);
    EXPECT_GT(unity, 0.0f);
    EXPECT_FLOAT_EQ(played(0.5f), 0.5f * unity);
}

} // namespace
} // namespace native_host
