// A script in a graph that runs in blocks computes each run of frames in one
// interpreter call and gives the samples of one call per sample: its key
// inputs follow the gate and a glide within the run, and a knob that a cable
// moves splits the run where it moves.

#include "faust_fixture.hpp"

#include "faust_host/script.hpp"

#include "rovivev/graph/build.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/patch/patch.hpp"
#include "support/patch_parts.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace patch = rovivev::patch;
namespace graph = rovivev::graph;
using rovivev::testkit::cable;
using rovivev::testkit::module;

// Keyboard -> oscillator -> the script (its V/Oct and Gate from the keyboard,
// an LFO on its cutoff knob) -> stereo output. `plain` adds a module that does
// not run in blocks, so that the graph runs one sample at a time.
patch::Patch voice(const std::string& kind, bool plain) {
    patch::Patch p;
    p.modules = {module(1, "custom/Keyboard"), module(2, "custom/OscA"), module(3, kind),
                 module(4, "custom/LfoA"), module(5, "custom/Out2")};
    p.cables = {cable(1, 0, 2, 0), cable(2, 0, 3, 0), cable(3, 0, 5, 0), cable(3, 1, 5, 1),
                patch::CableSpec::to_knob(4, 0, 3, 0, 0.5f)};
    if (plain)
        p.modules.push_back(module(6, "custom/Noise"));
    return p;
}

std::vector<float> play(graph::Graph& g) {
    std::vector<float> heard;
    g.glide_rate = 30.0f;
    const std::size_t lengths[] = {1, 31, 45, 512, 7, 96, 300};
    for (std::size_t call = 0; call < std::size(lengths); ++call) {
        if (call == 0) {
            g.ctx.note = 50.0f;
            g.ctx.velocity = 0.7f;
            g.gate_event = 1;
        } else if (call == 3) {
            g.ctx.glide = 7.0f;
            g.ctx.note = 57.0f;
            g.gate_event = 2;
        } else if (call == 5) {
            g.ctx.gate = 0.0f;
        }
        graph::ChannelBuffers out(lengths[call]);
        g.process_from(nullptr, 0, lengths[call], out);
        for (std::size_t j = 0; j < 2; ++j)
            heard.insert(heard.end(), out.channels[j].begin(), out.channels[j].end());
    }
    return heard;
}

} // namespace

TEST(ScriptBlocks, GiveTheSamplesOfOneCallPerSample) {
    auto faust = faust_host::testing::real_faust();
    if (!faust)
        GTEST_SKIP() << "libfaust isn't installed";
    auto program = faust->compile("BlockVoice", R"(
import("stdfaust.lib");
declare input_names "In, V/Oct, Gate";
cut = hslider("Cut", 800, 50, 5000, 1);
process(x, v, g) = x * en.adsr(0.001, 0.02, 0.5, 0.005, g / 10) + 0.01 * v
                 : fi.resonlp(cut, 2, 1) <: _, fi.highpass(1, 200);
)",
                                  "/nonexistent");
    ASSERT_TRUE(program) << program.error().text;
    auto script = faust_host::script::Script::make(faust, std::move(*program), "BlockVoice");
    ASSERT_TRUE(script) << script.error();
    const std::string kind((*script)->spec().kind);
    rovivev::external::add(*script);

    std::vector<std::string> warnings;
    graph::Graph blocked =
        graph::build_area(voice(kind, false), patch::Area::voice, warnings, 48000.0f);
    graph::Graph plain =
        graph::build_area(voice(kind, true), patch::Area::voice, warnings, 48000.0f);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(blocked.evaluates_in_blocks());
    EXPECT_FALSE(plain.evaluates_in_blocks());
    const std::vector<float> a = play(blocked);
    const std::vector<float> b = play(plain);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    float loudest = 0.0f;
    for (float v : a)
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.01f);
    graph::ChannelBuffers out(300);
    EXPECT_NO_HEAP(blocked.process_from(nullptr, 0, 300, out));
    rovivev::external::remove(kind);
}
