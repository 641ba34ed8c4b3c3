// The V/Oct input of Comb and Notch follows the keyboard while unplugged, and
// their old FM input keeps the law that old patches' cables are moved onto.

#include "measure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

using namespace rovivev;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::sine_gain;

namespace {

// The context's pitch of a key: 1/256 semitone units around note 64.
float key_pitch(float note) {
    return (note - 64.0f) / 256.0f;
}

struct Probe {
    std::string_view kind;
    std::size_t track_knob;
    float freq; // the Freq knob
};

// Gains at a few frequencies, which tell the tuning apart.
std::vector<double> gains(ModuleHarness& h) {
    std::vector<double> g;
    for (double hz : {200.0, 330.0, 2000.0})
        g.push_back(sine_gain(h, hz, 0, 0, 0.05f, 24000));
    return g;
}

void expect_same_gains(const std::vector<double>& got, const std::vector<double>& want,
                       const char* what) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 2e-3 * std::max(1.0, want[i])) << what << ", probe " << i;
}

} // namespace

TEST(FaustKeyboardPitch, UnpluggedVOctTakesTheKeyPluggedTakesTheCable) {
    struct Case {
        Probe probe;
        float track;
        float note;                 // the voice's key
        std::optional<float> cable; // a cable into V/Oct, in volts
        float tuned;                // the Freq knob that gives the same tuning at 0 V
    } cases[] = {
        {{"faust/Comb", 7, 220}, 1, 72, {}, 440},
        {{"faust/Comb", 7, 220}, 1, 48, {}, 110},
        {{"faust/Comb", 7, 220}, 1, 60, {}, 220},
        {{"faust/Comb", 7, 220}, 0.5f, 72, {}, 220 * std::sqrt(2.0f)},
        {{"faust/Comb", 7, 220}, 1, 72, 0.0f, 220},
        {{"faust/Comb", 7, 220}, 1, 60, 1.0f, 440},
        {{"faust/Notch", 5, 1000}, 1, 72, {}, 2000},
        {{"faust/Notch", 5, 1000}, 0, 72, {}, 1000},
        {{"faust/Notch", 5, 1000}, 1, 84, -1.0f, 500},
    };
    for (const Case& c : cases) {
        auto setup = [&](ModuleHarness& h, float freq) {
            h.knob(0, freq);
            h.knob(c.probe.track_knob, c.track);
            if (c.probe.kind == "faust/Comb")
                h.knob(1, 1); // one comb
        };
        ModuleHarness keyed(c.probe.kind);
        ASSERT_TRUE(keyed.made());
        setup(keyed, c.probe.freq);
        keyed.context().pitch = key_pitch(c.note);
        keyed.context().gate = 1.0f;
        if (c.cable)
            keyed.input(1, *c.cable);

        ModuleHarness reference(c.probe.kind);
        setup(reference, c.tuned);
        reference.input(1, 0.0f);

        expect_same_gains(gains(keyed), gains(reference), c.probe.kind.data());
    }
}

// Old patches' cables into FM are moved onto Freq by the law the spec row
// records (octaves per volt, scaled by the old depth knob); the module's own
// FM input must follow that same law.
TEST(FaustRetiredFm, InputMovesFreqLikeTheRetiredCable) {
    struct Case {
        std::string_view kind;
        float volts; // on the FM input
        float depth; // the FM knob
    } cases[] = {
        {"faust/Comb", 1, 1},      {"faust/Comb", -1, 1},     {"faust/Comb", 0.5f, -1},
        {"faust/Comb", 2, 0.5f},   {"faust/Notch", 1, 1},     {"faust/Notch", -1.5f, 1},
        {"faust/Notch", 1, 0.25f}, {"faust/Notch", 0.7f, -1},
    };
    for (const Case& c : cases) {
        ModuleHarness fm(c.kind);
        ASSERT_TRUE(fm.made());
        const spec::PortSpec& port = fm.spec().inputs[2];
        ASSERT_EQ(port.name, "FM");
        ASSERT_TRUE(port.retired.has_value());
        const spec::Retired& r = *port.retired;
        ASSERT_EQ(r.rate.law, spec::Rate::Law::octaves);
        ASSERT_TRUE(r.depth.has_value());

        fm.knob(*r.depth, c.depth);
        fm.input(2, c.volts);
        ModuleHarness moved(c.kind);
        moved.knob(*r.depth, c.depth);
        const float base = fm.spec().params[r.knob].default_;
        moved.knob(r.knob, base * std::exp2(r.rate.amount * c.volts * c.depth));
        fm.input(1, 0.0f); // V/Oct at 0 V in both
        moved.input(1, 0.0f);

        float worst = 0.0f;
        float loudest = 0.0f;
        for (int n = 0; n < 60000; ++n) {
            const float x = 0.1f * std::sin(0.0731f * static_cast<float>(n));
            fm.input(0, x);
            moved.input(0, x);
            fm.tick();
            moved.tick();
            if (n < 48000)
                continue; // both have settled
            for (std::size_t o = 0; o < fm.spec().outputs.size(); ++o) {
                worst = std::fmax(worst, std::fabs(fm.out(o) - moved.out(o)));
                loudest = std::fmax(loudest, std::fabs(moved.out(o)));
            }
        }
        EXPECT_GT(loudest, 1e-3f) << c.kind;
        // Float smoothers settle within a few 1e-5 of their targets, which
        // detunes a resonant comb slightly; a wrong law is far off.
        EXPECT_LT(worst, 1e-2f * loudest) << c.kind << " " << c.volts << " V, depth " << c.depth;
    }
}
