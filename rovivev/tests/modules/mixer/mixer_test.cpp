/*
 * Checks the gain laws, pads, limits, panning and fading of the mixers one sample at a time, with
 * expected values worked out by hand from the knob settings. Most cases are rows of knobs, inputs
 * and outputs passed to `probe::check`; the remaining tests call the pan law directly, look at the
 * created types, or collect the knob offsets a modulated fader reports. The gain constants below
 * are shared by the tables, so a change to the level law has to be carried into them.
 */
#include "modules/mixer/more.hpp"
#include "modules/mixer/stereo.hpp"
#include "modules/probe.hpp"
#include "rovivev/modules/create.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using probe::Case;
using probe::Probe;

namespace {

// As a float this is 1 - 2^-23, the top of a signed 24-bit fraction. Sums are held here on the
// positive side, while the negative side reaches -1 exactly.
constexpr float top = 0.9999999f;
// The linear law gives 64 / 128 = 0.5 at the same knob.
constexpr float g64 = 0.131736f;  // the exponential law at 64
constexpr float g100 = 0.491182f; // and at 100

} // namespace

TEST(LegacyMixers, OneSampleTable) {
    // Pan gains at the centre position. They are not equal, so left and right need separate
    // expected values.
    const float l64 = 0.734436f, r64 = 0.742188f;
    // Levels come first, then the pad, then the chain input. Linear is knob / 128 with 127 as
    // unity, so "four levels" has 100 / 128 = 0.78125 for its untouched third channel. "pad 2
    // quarters" gives 1.0 / 4 + 0.1 = 0.35: the chain is not padded. "inverted" gives -0.25 + 0.5
    // = 0.25. Knob numbers depend on the kind: knob 4 is the law on Mix41B but the first channel's
    // button on Mix41C.
    const Case cases[] = {
        {"level 127 is unity", "Mix11A", {{0, 127}}, {0.5f, 0.25f}, {0.75f}},
        {"level 127 linear is unity", "Mix11A", {{0, 127}, {2, 1}}, {0.5f}, {0.5f}},
        {"default level 100", "Mix11A", {}, {0.5f}, {0.5f * g100}},
        {"law 2 is exponential", "Mix11A", {{0, 64}, {2, 2}}, {1.0f}, {g64}},
        {"linear 64 halves", "Mix11A", {{0, 64}, {2, 1}}, {1.0f}, {0.5f}},
        {"off passes the chain", "Mix11A", {{1, 0}}, {0.5f, 0.25f}, {0.25f}},
        {"stereo", "Mix11S", {{0, 127}}, {0.5f, -0.5f, 0.25f, 0.125f}, {0.75f, -0.375f}},
        {"two channels", "Mix21A", {{0, 127}, {2, 64}, {4, 1}}, {0.5f, 0.5f, 0.1f}, {0.85f}},
        {"second off", "Mix21A", {{0, 127}, {3, 0}}, {0.5f, 0.5f, 0.0f}, {0.5f}},
        {"inverted", "Mix21B", {{0, 1}, {1, 127}, {3, 0}}, {0.25f, 0.5f, 0.5f}, {0.25f}},
        {"sum is held below 1", "Mix41A", {}, {0.5f, 0.5f, 0.5f, 0.5f}, {top}},
        {"sum is held at -1", "Mix41A", {}, {-0.5f, -0.5f, -0.5f, -0.5f}, {-1.0f}},
        {"four levels",
         "Mix41B",
         {{0, 127}, {1, 127}, {4, 1}, {3, 0}},
         {0.1f, 0.2f, 0.3f, 0.4f, 0.05f},
         {0.35f + 0.3f * 0.78125f}},
        {"no pad on Mix41B", "Mix41B", {{0, 127}, {8, 1}}, {0.5f, 0, 0, 0, 0}, {0.5f}},
        {"pad halves Mix41C",
         "Mix41C",
         {{0, 127}, {1, 127}, {8, 1}},
         {0.5f, 0.5f, 0, 0, 0},
         {0.5f}},
        {"on buttons of Mix41C", "Mix41C", {{0, 127}, {4, 0}}, {0.5f, 0, 0, 0, 0.1f}, {0.1f}},
        {"law knob of Mix41C", "Mix41C", {{0, 64}, {9, 1}}, {1.0f, 0, 0, 0, 0}, {0.5f}},
        {"stereo four",
         "Mix41S",
         {{0, 127}, {5, 0}, {8, 1}, {2, 64}},
         {0.1f, 0.2f, 0.4f, 0.4f, 0.2f, -0.2f, 0, 0, 0.01f, 0.02f},
         {0.21f, 0.12f}},
        {"eight at pad 0", "Mix81A", {}, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {0.8f}},
        {"eight at pad 2",
         "Mix81A",
         {{0, 2}},
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         {1.0f}},
        {"pad 2 quarters",
         "Mix81B",
         {{0, 127}, {9, 2}},
         {1.0f, 0, 0, 0, 0, 0, 0, 0, 0.1f},
         {0.35f}},
        {"pad 1 halves", "Mix81B", {{7, 127}, {9, 1}}, {0, 0, 0, 0, 0, 0, 0, 1.0f}, {0.5f}},
        {"linear law", "Mix81B", {{0, 64}, {8, 1}}, {1.0f, 0, 0, 0, 0, 0, 0, 0}, {0.5f}},
        {"fader on buttons",
         "MixFader",
         {{0, 127}, {1, 127}, {9, 0}},
         {0.25f, 0.5f, 0, 0, 0, 0, 0, 0, 0},
         {0.25f}},
        {"fader pad and law",
         "MixFader",
         {{0, 64}, {16, 1}, {17, 1}},
         {1.0f, 0, 0, 0, 0, 0, 0, 0},
         {0.25f}},
        {"stereo centre", "MixStereo", {{0, 127}, {12, 127}}, {0.5f}, {0.5f * l64, 0.5f * r64}},
        {"stereo hard left",
         "MixStereo",
         {{0, 127}, {6, 0}, {12, 127}},
         {0.5f},
         {0.5f * 0.984436f, 0.0f}},
        {"stereo hard right",
         "MixStereo",
         {{1, 127}, {7, 127}, {12, 127}},
         {0, 0.5f},
         {0.0f, 0.5f * 0.984436f}},
        {"stereo master",
         "MixStereo",
         {{0, 127}, {6, 0}, {12, 64}},
         {0.5f},
         {0.5f * 0.984436f * g64, 0.0f}},
        {"stereo master limit",
         "MixStereo",
         {{0, 127}, {1, 127}, {6, 0}, {7, 0}, {12, 127}},
         {1.0f, 1.0f},
         {top, 0.0f}},
        {"xfade 127 passes in2", "XFade", {{1, 127}}, {0.25f, 0.5f}, {0.5f}},
        {"xfade 0 passes in1", "XFade", {{1, 0}}, {0.25f, 0.5f}, {0.25f}},
        {"xfade log centre", "XFade", {}, {0.25f, 0.5f}, {0.75f * 0.75f}},
        {"xfade linear centre", "XFade", {{2, 1}}, {0.25f, 0.5f}, {0.375f}},
        {"xfade modulated", "XFade", {{0, 127}}, {0.25f, 0.5f, 0.125f}, {0.5f}},
        {"pan log centre", "Pan", {}, {0.5f}, {0.375f, 0.375f}},
        {"pan linear centre", "Pan", {{2, 1}}, {0.5f}, {0.25f, 0.25f}},
        {"pan modulated left", "Pan", {{0, 127}}, {0.5f, -0.125f}, {0.5f, 0.0f}},
        {"fade1 centre is silent", "Fade1", {}, {0.5f}, {0.0f, 0.0f}},
        {"fade1 at 0", "Fade1", {{0, 0}}, {0.5f}, {0.5f, 0.0f}},
        {"fade1 at 127", "Fade1", {{0, 127}}, {0.5f}, {0.0f, 0.5f}},
        {"fade1 at 32", "Fade1", {{0, 32}}, {0.5f}, {0.25f, 0.0f}},
        {"fade1 modulated", "Fade1", {{1, 127}}, {0.5f, 0.0625f}, {0.0f, 0.25f}},
        {"fade2 centre is silent", "Fade2", {}, {0.5f, 0.5f}, {0.0f}},
        {"fade2 at 0", "Fade2", {{0, 0}}, {0.5f, 0.25f}, {0.5f}},
        {"fade2 at 127", "Fade2", {{0, 127}}, {0.5f, 0.25f}, {0.25f}},
    };
    // In the fader rows a modulation input moves the knob by 512 steps per 1.0 at full amount.
    // "fade1 modulated" goes from 64 to 64 + 32 = 96, halfway to the end, so half of 0.5 reaches
    // the second output. At the centre XFade and Pan use 0.75 per side on the log law and 0.5 on
    // the linear one, while Fade1 and Fade2 are silent there.
    for (const Case& c : cases)
        probe::check(c);
}

TEST(LegacyMixers, StartStateHasTheDefaultLevels) {
    // Before any knob is set every level is 100 on the exponential law.
    const Case cases[] = {
        {"", "Mix11A", {}, {1.0f}, {g100}},
        {"", "Mix21A", {}, {1.0f, 1.0f}, {2 * g100}},
        {"", "Mix21B", {}, {1.0f, -1.0f}, {0.0f}},
        {"", "Mix41C", {}, {1.0f, 0, 0, 0, 0}, {g100}},
        {"", "Mix81B", {}, {1.0f, 0, 0, 0, 0, 0, 0, 0, 0}, {g100}},
        {"", "MixFader", {}, {0, 0, 0, 0, 0, 0, 0, 1.0f, 0}, {g100}},
        {"",
         "MixStereo",
         {},
         {1.0f},
         {g100 * 0.25f * 0.734436f * 4 * g100, g100 * 0.25f * 0.742188f * 4 * g100}},
    };
    for (const Case& c : cases)
        probe::check(c);
}

TEST(LegacyMixers, PanPairs) {
    using rovivev::modules::mixer::stereo::pan_pair;
    // Positions are rounded to a whole step, so 63.6 gives the pair of 64, and -5 is held at 0.
    // Even a hard side gets 0.984436, not 1, and the centre left gain is exactly 0.25 lower.
    struct {
        float value, left, right;
    } cases[] = {{0, 0.984436f, 0},
                 {64, 0.734436f, 0.742188f},
                 {127, 0, 0.984436f},
                 {63.6f, 0.734436f, 0.742188f},
                 {-5, 0.984436f, 0}};
    for (auto c : cases) {
        auto p = pan_pair(c.value);
        EXPECT_NEAR(p.left, c.left, 1e-6) << c.value;
        EXPECT_NEAR(p.right, c.right, 1e-6) << c.value;
    }
}

TEST(LegacyMixers, MixCKindsShareOneTypeByFlag) {
    rovivev::Context ctx(48000.0f);
    auto b = rovivev::modules::create("Mix41B", ctx);
    auto c = rovivev::modules::create("Mix41C", ctx);
    // Both casts name Mix41B, since Mix41C is the same class with a flag set; a separate class for
    // it would make `tc` null.
    auto* tb = dynamic_cast<rovivev::modules::mixer::more::Mix41B*>(b.get());
    auto* tc = dynamic_cast<rovivev::modules::mixer::more::Mix41B*>(c.get());
    // A failed cast must stop the test here, before the pointers are used.
    ASSERT_TRUE(tb && tc);
    EXPECT_FALSE(tb->channel_buttons());
    EXPECT_TRUE(tc->channel_buttons());
}

TEST(LegacyMixers, KnobMovesOfTheModulatedFaders) {
    // XFade and Pan have the amount on knob 0 and move knob 1; Fade1 and Fade2 have it the other
    // way round. The modulation input comes after the audio inputs, so its index is 2 for the
    // kinds with two of them.
    struct {
        std::string_view kind;
        std::size_t amount_knob;
        std::vector<float> in;
        std::size_t knob, input;
        float offset;
    } cases[] = {
        {"XFade", 0, {0, 0, 0.25f}, 1, 2, 64.0f},
        {"Pan", 0, {0, 0.25f}, 1, 1, 64.0f},
        {"Fade1", 1, {0, 0.25f}, 0, 1, 64.0f},
        {"Fade2", 1, {0, 0, 0.25f}, 0, 2, 64.0f},
    };
    for (const auto& c : cases) {
        Probe p(c.kind);
        // 0.25 * 512 = 128 steps at full amount, so half gives the offset of 64.
        p.knob(c.amount_knob, 64); // half
        std::vector<std::tuple<std::size_t, std::size_t, float>> moves;
        p.module().knob_moves(c.in, p.ctx(), [&](std::size_t k, std::size_t i, float o) {
            moves.emplace_back(k, i, o);
        });
        // Stops the test unless there is exactly one report, because `moves[0]` is read next.
        ASSERT_EQ(moves.size(), 1u) << c.kind;
        EXPECT_EQ(std::get<0>(moves[0]), c.knob) << c.kind;
        EXPECT_EQ(std::get<1>(moves[0]), c.input) << c.kind;
        EXPECT_FLOAT_EQ(std::get<2>(moves[0]), c.offset) << c.kind;
    }
}
