#include "rig.hpp"

#include "rovivev/modules/kel/samples.hpp"
#include "support/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>

using kel_rig::Rig;
using namespace kel_test;
namespace smp = rovivev::modules::kel::samples;

namespace {

// A samples folder for one test with a few entries:
//   "dc.wav"      1000 frames of 0.5 at 48 kHz
//   "half.wav"    1000 frames of 0.5 at 24 kHz
//   "Three"       three files of 0.1, 0.2 and 0.3, 1000 frames each
//   "ramp.wav"    4800 frames rising from 0 to 1
struct Fixture {
    TempDir dir;
    Fixture() {
        smp::set_folder(dir.path());
        std::uint64_t heard = 0;
        (void)smp::changed(heard); // drops what earlier tests left in the cache
        write_file(dir.path() / "dc.wav",
                   wav_file(std::vector<double>(1000, 0.5), 1, 48000, 3, 32));
        write_file(dir.path() / "half.wav",
                   wav_file(std::vector<double>(1000, 0.5), 1, 24000, 3, 32));
        for (int i = 1; i <= 3; ++i)
            write_file(dir.path() / "Three" / ("s" + std::to_string(i) + ".wav"),
                       wav_file(std::vector<double>(1000, 0.1 * i), 1, 48000, 3, 32));
        std::vector<double> ramp(4800);
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<double>(i) / 4800.0;
        write_file(dir.path() / "ramp.wav", wav_file(ramp, 1, 48000, 3, 32));
    }
    ~Fixture() { smp::set_folder(std::nullopt); }
};

// A sampler at middle C (so KBT adds nothing) with its keyboard input off.
Rig sampler(const char* file) {
    Rig r("kel/Sampler");
    r.ctx.pitch = kel_rig::legacy_pitch(60.0f);
    r.knob("KB", 0);
    EXPECT_EQ(r.m->set_file(file), std::nullopt);
    return r;
}

std::array<float, 10> lights_of(Rig& r) {
    std::array<float, 10> l{};
    r.m->lights(std::span<float>(l.data(), r.m->n_lights()));
    return l;
}

// Samples from the trigger until End rises (the trigger sample counts as 1).
int samples_to_end(Rig& r, int limit = 100000) {
    r.input("Trig") = 10.0f;
    for (int n = 1; n <= limit; ++n) {
        r.tick();
        r.input("Trig") = 0.0f;
        if (r.output("End") > 5.0f)
            return n;
    }
    return -1;
}

} // namespace

TEST(KelSampler, RegionsAreAtLeastSixteenFrames) {
    Fixture f;
    struct Case {
        float start, length, tune;
        const char* file;
        int want;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, "dc.wav", 1000}, {0.0f, 0.0f, 0.0f, "dc.wav", 16},
        {1.0f, 1.0f, 0.0f, "dc.wav", 16},   {0.5f, 0.25f, 0.0f, "dc.wav", 250},
        {0.0f, 1.0f, 12.0f, "dc.wav", 500}, {0.0f, 1.0f, 0.0f, "half.wav", 2000},
    };
    for (const auto& c : cases) {
        Rig r = sampler(c.file);
        r.knob("Start", c.start).knob("Length", c.length).knob("Tune", c.tune);
        EXPECT_EQ(samples_to_end(r), c.want) << c.start << " " << c.length << " " << c.file;
        // The End pulse lasts 1 ms.
        int high = 1;
        while (r.run(1, "End")[0] > 5.0f)
            ++high;
        EXPECT_EQ(high, 48);
    }
}

TEST(KelSampler, StartInputAddsATenthPerVolt) {
    Fixture f;
    Rig r = sampler("dc.wav");
    r.input("Start") = 5.0f;
    EXPECT_EQ(samples_to_end(r), 500);
}

TEST(KelSampler, PlaysTheSampleAtUnitSpeed) {
    Fixture f;
    Rig r = sampler("ramp.wav");
    r.input("Trig") = 10.0f;
    const auto out = r.run(200, "L");
    // The attack is instant; output n reads frame n.
    for (std::size_t n = 10; n < out.size(); ++n)
        EXPECT_NEAR(out[n], 5.0f * static_cast<float>(n) / 4800.0f, 1e-5) << n;
    EXPECT_EQ(lights_of(r)[1], 1.0f);
    EXPECT_NEAR(lights_of(r)[0], 200.0f / 4800.0f, 1e-6);
}

TEST(KelSampler, LoopsBackwardsWithCrossfades) {
    Fixture f;
    Rig r = sampler("ramp.wav");
    r.knob("Mode", 2).knob("Dir", 1).knob("Start", 0.5f).knob("Length", 0.1f);
    // Region 2400 .. 2880, played from 2879 down.
    r.input("Trig") = 10.0f;
    r.tick();
    r.input("Trig") = 1.0f; // held: a loop plays while its gate is high
    EXPECT_NEAR(r.output("L"), 5.0f * 2879.0f / 4800.0f, 1e-4);
    std::vector<int> ends;
    float last_end = 0.0f;
    for (int n = 2; n <= 2000; ++n) {
        r.tick();
        if (r.output("End") > 5.0f && last_end < 5.0f)
            ends.push_back(n);
        last_end = r.output("End");
        EXPECT_LE(r.output("L"), 5.0f * 2880.0f / 4800.0f + 1e-3);
    }
    EXPECT_EQ(ends, (std::vector<int>{480, 960, 1440, 1920}));
    EXPECT_EQ(lights_of(r)[1], 1.0f);
}

TEST(KelSampler, RetriggerFadesTheOldHeadOut) {
    Fixture f;
    Rig r = sampler("dc.wav");
    r.input("Trig") = 10.0f;
    r.run(100, "L");
    r.input("Trig") = 0.0f;
    r.tick();
    r.input("Trig") = 10.0f;
    const auto out = r.run(200, "L");
    // The old head fades over 3 ms (144 samples) while the new one plays in full.
    EXPECT_NEAR(out[0], 2.5f + 2.5f * (1.0f - 1.0f / 144.0f), 1e-3);
    EXPECT_NEAR(out[72], 2.5f + 2.5f * (1.0f - 73.0f / 144.0f), 1e-3);
    EXPECT_NEAR(out[150], 2.5f, 1e-6);
}

TEST(KelSampler, GateModeReleasesWhenTheTriggerFalls) {
    Fixture f;
    Rig r = sampler("ramp.wav");
    r.knob("Mode", 1).knob("Attack", 0.005f).knob("Release", 0.01f);
    r.input("Trig") = 10.0f;
    const auto held = r.run(480, "L"); // a 10 ms pulse
    EXPECT_LT(held[100], held[200]);   // attack of 240 samples
    r.input("Trig") = 0.4f;
    const auto released = r.run(600, "L");
    EXPECT_GT(released[0], 0.0f);
    EXPECT_EQ(released[490], 0.0f); // a 10 ms release
    EXPECT_EQ(lights_of(r)[1], 0.0f);
}

TEST(KelSampler, VelocityScalesKeyboardStartsOnly) {
    Fixture f;
    for (bool keyboard : {true, false}) {
        Rig r = sampler("dc.wav");
        r.knob("Velocity", 1.0f).knob("KB", keyboard ? 1.0f : 0.0f);
        r.ctx.velocity = 0.25f;
        if (keyboard)
            r.ctx.gate = 1.0f;
        else
            r.input("Trig") = 10.0f;
        const auto out = r.run(10, "L");
        EXPECT_NEAR(out[5], keyboard ? 0.625f : 2.5f, 1e-6);
    }
}

TEST(KelSampler, SampleKnobWrapsAroundTheBank) {
    Fixture f;
    Rig r = sampler("Three");
    r.knob("Sample", 5);
    r.input("Trig") = 10.0f;
    EXPECT_NEAR(r.run(5, "L")[4], 5.0f * 0.3f, 1e-6); // 5 mod 3 = sample 2
    EXPECT_NEAR(lights_of(r)[2], 2.0f / 128.0f, 1e-7);
}

TEST(KelSampler, WithoutABankStaysSilentButFinishesItsPulse) {
    Fixture f;
    Rig r = sampler("dc.wav");
    r.knob("Length", 0.0f);
    EXPECT_EQ(samples_to_end(r), 16);
    EXPECT_EQ(r.m->set_file("Missing/Thing"), std::nullopt); // missing: no warning
    EXPECT_EQ(r.run(1, "End")[0], 10.0f);
    r.input("Trig") = 10.0f;
    for (float v : r.run(100, "L"))
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r.m->set_file("../x"), "'../x' is not in the samples folder");
}

namespace {

Rig grains(const char* file) {
    Rig r("kel/Grains");
    r.ctx.pitch = kel_rig::legacy_pitch(60.0f);
    EXPECT_EQ(r.m->set_file(file), std::nullopt);
    return r;
}

} // namespace

TEST(KelGrains, ManyLongGrainsAreLimitedToThirtyTwo) {
    Fixture f;
    Rig r = grains("dc.wav");
    r.knob("Density", 200).knob("Size", 2).knob("Spread", 0).knob("Jitter", 0);
    const auto out = r.run(48000, "L");
    // After a second all 32 grains are near the top of their windows; the sum is
    // divided by the square root of the (smoothed) grain count.
    EXPECT_NEAR(out.back(), 2.5f * 32.0f / std::sqrt(32.0f), 1.0f);
    const auto l = lights_of(r);
    for (std::size_t i = 2; i < 10; ++i)
        EXPECT_GT(l[i], 0.0f);
}

TEST(KelGrains, ReverseGrainsRunBackwards) {
    Fixture f;
    for (float reverse : {0.0f, 0.5f, 1.0f}) {
        Rig r = grains("ramp.wav");
        r.knob("Size", 0.005f).knob("Scan", 0).knob("Pos", 0.5f).knob("Spray", 0.5f);
        r.knob("Reverse", reverse);
        r.connect({"Trig"});
        int backwards = 0;
        for (int g = 0; g < 200; ++g) {
            r.input("Trig") = 10.0f;
            r.tick();
            r.input("Trig") = 0.0f;
            const float first = lights_of(r)[2];
            r.tick();
            const float second = lights_of(r)[2];
            if (second < first)
                ++backwards;
            r.run(300, "L"); // 240-sample grains end before the next
        }
        EXPECT_NEAR(backwards, 200 * reverse, 30) << reverse;
    }
}

TEST(KelGrains, ScanFollowsTheSampleAndTheKeyboardResetsIt) {
    Fixture f;
    Rig r = grains("ramp.wav");
    r.knob("Pos", 0.25f);
    r.run(480, "L");
    // At Scan 1 the base moves through the 4800-frame sample at its own speed.
    EXPECT_NEAR(lights_of(r)[0], 0.25f + 479.0f / 4800.0f, 1e-5);
    r.ctx.gate = 1.0f;
    r.tick();
    EXPECT_NEAR(lights_of(r)[0], 0.25f, 1e-6);
    // With Scan 0 the base stays at Pos and grains start around it.
    Rig still = grains("ramp.wav");
    still.knob("Pos", 0.5f).knob("Scan", 0).knob("Spray", 0.02f).knob("Density", 100);
    still.knob("Size", 0.005f);
    int seen = 0;
    for (int i = 0; i < 4800; ++i) {
        still.tick();
        const auto l = lights_of(still);
        EXPECT_EQ(l[0], 0.5f);
        for (std::size_t g = 2; g < 10; ++g) {
            if (l[g] != 0.0f) {
                ++seen; // the spray's 0.01 either side plus a grain's travel of 0.05
                EXPECT_GE(l[g], 0.4899f);
                EXPECT_LE(l[g], 0.5601f);
            }
        }
    }
    EXPECT_GT(seen, 1000);
}

TEST(KelGrains, PatchedResetAndTrigTakeOver) {
    Fixture f;
    Rig r = grains("ramp.wav");
    r.connect({"Trig", "Reset"});
    r.run(1000, "L");
    EXPECT_EQ(lights_of(r)[2], 0.0f); // no trigger: no grain
    r.ctx.gate = 1.0f;
    r.tick();
    EXPECT_GT(lights_of(r)[0], 0.2f); // the keyboard no longer resets the scan
    r.input("Reset") = 5.0f;
    r.tick();
    EXPECT_EQ(lights_of(r)[0], 0.0f);
    r.input("Trig") = 5.0f;
    r.tick();
    EXPECT_GT(lights_of(r)[2], 0.0f);
}

TEST(KelGrains, SeedsDecideTheGrains) {
    Fixture f;
    auto render = [](std::uint32_t seed) {
        Rig r = grains("ramp.wav");
        r.m->seed(seed);
        return r.run(4800, "L");
    };
    EXPECT_EQ(render(1), render(1));
    EXPECT_NE(render(1), render(2));
}

TEST(KelGrains, WithoutABankNothingMoves) {
    Fixture f;
    Rig r("kel/Grains");
    EXPECT_EQ(r.m->set_file("Missing/Thing"), std::nullopt);
    for (float v : r.run(1000, "L"))
        EXPECT_EQ(v, 0.0f);
    // The scan position and the countdown waited: the first grain comes at once.
    ASSERT_EQ(r.m->set_file("ramp.wav"), std::nullopt);
    r.tick();
    EXPECT_EQ(lights_of(r)[0], 0.0f);
    EXPECT_GT(lights_of(r)[2], 0.0f);
}
