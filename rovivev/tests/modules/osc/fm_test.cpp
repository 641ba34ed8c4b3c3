#include "modules/legacy_rig.hpp"
#include "modules/osc/fm_operator.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

using legacy_test::Rig;

namespace {

float a(float v) {
    float x = v / 127.0f;
    return 0.01f * x + 0.99f * x * x * x;
}

// The 32 algorithms written out: the operators summed into Out1..Out6 and
// Main (digits of In1..In6), the feedback path and its table.
struct Algorithm {
    const char* outs[7];
    int fb_in, fb_out;
    char table;
};
const Algorithm algorithms[32] = {
    {{"2", "", "4", "5", "6", "", "13"}, 6, 6, 'A'},
    {{"2", "", "4", "5", "6", "", "13"}, 2, 2, 'A'},
    {{"2", "3", "", "5", "6", "", "14"}, 6, 6, 'A'},
    {{"2", "3", "", "5", "6", "", "14"}, 4, 6, 'C'},
    {{"2", "", "4", "", "6", "", "135"}, 6, 6, 'A'},
    {{"2", "", "4", "", "6", "", "135"}, 5, 6, 'B'},
    {{"2", "", "45", "", "6", "", "13"}, 6, 6, 'A'},
    {{"2", "", "45", "", "6", "", "13"}, 4, 4, 'A'},
    {{"2", "", "45", "", "6", "", "13"}, 2, 2, 'A'},
    {{"2", "3", "", "56", "", "", "14"}, 3, 3, 'A'},
    {{"2", "3", "", "56", "", "", "14"}, 6, 6, 'A'},
    {{"2", "", "456", "", "", "", "13"}, 2, 2, 'A'},
    {{"2", "", "456", "", "", "", "13"}, 6, 6, 'A'},
    {{"2", "", "4", "56", "", "", "13"}, 6, 6, 'A'},
    {{"2", "", "4", "56", "", "", "13"}, 2, 2, 'A'},
    {{"235", "", "4", "", "6", "", "1"}, 6, 6, 'A'},
    {{"235", "", "4", "", "6", "", "1"}, 2, 2, 'A'},
    {{"234", "", "", "5", "6", "", "1"}, 3, 3, 'D'},
    {{"2", "3", "", "6", "6", "", "145"}, 6, 6, 'A'},
    {{"3", "3", "", "56", "", "", "124"}, 3, 3, 'A'},
    {{"3", "3", "", "6", "6", "", "1245"}, 3, 3, 'A'},
    {{"2", "", "6", "6", "6", "", "1345"}, 6, 6, 'A'},
    {{"", "3", "", "6", "6", "", "1245"}, 6, 6, 'A'},
    {{"", "", "6", "6", "6", "", "12345"}, 6, 6, 'A'},
    {{"", "", "", "6", "6", "", "12345"}, 6, 6, 'A'},
    {{"", "3", "", "56", "", "", "124"}, 6, 6, 'A'},
    {{"", "3", "", "56", "", "", "124"}, 3, 3, 'A'},
    {{"2", "", "4", "5", "", "", "136"}, 5, 5, 'A'},
    {{"", "", "4", "", "6", "", "1235"}, 6, 6, 'A'},
    {{"", "", "4", "5", "", "", "1236"}, 5, 5, 'A'},
    {{"", "", "", "", "6", "", "12345"}, 6, 6, 'A'},
    {{"", "", "", "", "", "", "123456"}, 6, 6, 'B'},
};

TEST(DXRouter, EveryAlgorithmAndFeedback) {
    const float top[4] = {89, 58, 66, 94}; // Feedback 7 of tables A to D
    for (int alg = 0; alg < 32; ++alg) {
        for (int fb : {0, 7}) {
            Rig r("DXRouter");
            r.knob(0, float(alg));
            r.knob(1, float(fb));
            // Each input its own bit, so every sum is exact and tells its terms.
            for (int j = 0; j < 6; ++j)
                r.in[j] = float(1 << j) / 256.0f;
            r.tick();
            const Algorithm& A = algorithms[alg];
            for (int o = 0; o < 7; ++o) {
                float expected = 0;
                for (const char* c = A.outs[o]; *c; ++c)
                    expected += r.in[*c - '1'];
                if (fb == 7 && o == A.fb_out - 1)
                    expected += a(top[A.table - 'A']) * r.in[A.fb_in - 1];
                EXPECT_FLOAT_EQ(r.out[o], expected)
                    << "algorithm " << alg << " feedback " << fb << " output " << o;
            }
        }
    }
}

TEST(DXRouter, FeedbackTablesAndLimits) {
    struct Case {
        float alg, fb;
        std::size_t in, out;
        float amount; // knob scale of the amount curve
    };
    const Case cases[] = {
        {0, 1, 5, 5, 13},  {0, 6, 5, 5, 72},  {5, 3, 4, 5, 29},  {31, 5, 5, 5, 44},
        {3, 2, 3, 5, 30},  {17, 6, 2, 2, 77}, {17, 1, 2, 2, 13}, {40, 9, 5, 5, 58}, // 31, 7
        {-4, 2, 5, 5, 27},                                                          // algorithm 0
    };
    for (const Case& c : cases) {
        Rig r("DXRouter");
        r.m->set_param(0, c.alg); // beyond the knob range as a morph could not, but safe
        r.m->set_param(1, c.fb);
        r.in.assign(6, 0.0f);
        r.in[c.in] = 0.5f;
        r.tick();
        EXPECT_FLOAT_EQ(r.out[c.out], a(c.amount) * 0.5f) << c.alg << " " << c.fb;
    }
    // Main is clamped after summing.
    Rig r("DXRouter");
    r.knob(0, 31);
    r.in.assign(6, 0.9f);
    r.tick();
    EXPECT_EQ(r.out[6], 0.99999988f);
    r.in.assign(6, -0.9f);
    r.tick();
    EXPECT_EQ(r.out[6], -1.0f);
}

TEST(FmOperator, LevelCurve) {
    using rovivev::modules::osc::fm_operator::level_curve;
    struct Case {
        int v;
        double y;
    };
    for (Case c : {Case{0, 0},
                   {5, 0.15625},
                   {10, 0.234375},
                   {15, 0.3125},
                   {21, 0.379807711},
                   {97, 0.987884521},
                   {98, 0.9939422605},
                   {99, 1.0},
                   {120, 1.0},
                   {-3, 0}})
        EXPECT_NEAR(level_curve(c.v), c.y, 1e-9) << c.v;
}

// An operator whose phase stands at 0 and whose FM input reads it a quarter
// cycle on: its output is 0.25 times the gain, so the envelope shows directly.
struct GainRig : Rig {
    explicit GainRig(float rate = 48000.0f) : Rig("Operator", rate) {
        in[0] = 0.0f;      // Freq: the phase stands still
        in[1] = 1.0f / 32; // FM: read a quarter cycle on
        ctx.gate = 1.0f;
    }
    double gain() { return tick() / 0.25; }
    // The envelope level, 0..125, from the gain at full Level.
    double level() { return 125.0 + 8.0 * std::log2(gain()); }
};

TEST(FmOperator, EnvelopeRates) {
    const double unit = 44100.0 * std::ldexp(1.0, -19) / 48000.0;
    {
        // The first attack step starts from 52.8.
        GainRig r;
        double inc = 5 * std::ldexp(1.0, 14) * unit; // R1 90: qr = 57
        EXPECT_NEAR(r.level(), 52.8 + (17 - 52.8 / 8) * inc, 1e-4);
    }
    struct Case {
        float r4;
        double inc;
    };
    for (Case c : {Case{0, 4 * unit}, Case{99, 7 * std::ldexp(1.0, 15) * unit},
                   Case{64, (4 + 1) * std::ldexp(1.0, 10) * unit}}) { // qr 41
        GainRig r;
        r.knob(14, c.r4);
        for (int n = 0; n < 2000; ++n)
            r.tick();
        ASSERT_NEAR(r.level(), 125.0, 1e-9); // sustained at L3
        r.ctx.gate = 0.0f;
        double before = 125.0;
        for (int n = 0; n < 3; ++n) {
            double now = r.level();
            EXPECT_NEAR(before - now, c.inc, 1e-6) << c.r4;
            before = now;
        }
    }
}

TEST(FmOperator, GainTerms) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, float>> knobs;
        float vel, amod, note;
        double gain;
    };
    const double ks_lin = 99.0 * 9 * 329 / 4096; // group 9
    const Case cases[] = {
        {"full level", {}, 0, 0.25f, 64, 1.0},
        {"KeyVel 7 without velocity", {{6, 7}}, 0, 0.25f, 64, std::exp2(-7.0)},
        {"KeyVel 7 at full velocity", {{6, 7}}, 0.25f, 0.25f, 64, 1.0},
        {"AMod 7 at AMod 0", {{16, 7}}, 0, 0, 64, 0.5},
        {"AMod 7 at AMod -1", {{16, 7}}, 0, -0.25f, 64, 0.0},
        {"Level 91",
         {{22, 91}},
         0,
         0.25f,
         64,
         std::exp2(125 * (0.379807711 + 70 * (0.987884521 - 0.379807711) / 76 - 1) / 8)},
        {"right linear down", {{21, 99}}, 0, 0.25f, 94, std::exp2(-ks_lin / 8)},
        {"right linear up",
         {{21, 20}, {20, 3}},
         0,
         0.25f,
         94,
         std::exp2(20.0 * 9 * 329 / 4096 / 8)},
        {"right exponential down",
         {{21, 99}, {20, 1}},
         0,
         0.25f,
         94,
         std::exp2(-99.0 * 9 / 32 / 8)},
        {"left side", {{19, 50}, {18, 1}}, 0, 0.25f, 10, std::exp2(-50.0 * 56 / 32 / 8)},
        {"left depth does not act right", {{19, 99}}, 0, 0.25f, 94, 1.0},
        {"breakpoint moved", {{17, 99}, {21, 99}}, 0, 0.25f, 94, 1.0},
    };
    for (const Case& c : cases) {
        GainRig r;
        for (auto [k, v] : c.knobs)
            r.knob(k, v);
        r.in[5] = c.vel;
        r.in[4] = c.amod;
        r.ctx.note = c.note;
        double g = 0;
        for (int n = 0; n < 2000; ++n)
            g = r.gain();
        if (c.gain * 0.25 > 1e-6 * 0.25 && c.gain < 4)
            EXPECT_NEAR(g / c.gain, 1.0, 1e-5) << c.what;
        else
            EXPECT_NEAR(g, c.gain, 1e-9) << c.what;
    }
}

TEST(FmOperator, Frequencies) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, float>> knobs;
        float pitch_in, key, freq_in;
        double hz;
    };
    const Case cases[] = {
        {"ratio 1", {}, 0, 0, 0.125f, 329.6275569},
        {"ratio 0", {{3, 0}}, 0, 0, 0.125f, 164.81377845},
        {"ratio 2 fine 50", {{3, 2}, {4, 50}}, 0, 0, 0.125f, 2 * 329.6275569 * 1.5},
        {"detune 14", {{5, 14}}, 0, 0, 0.125f, 329.6275569 * std::exp2(7.0 / 1200)},
        {"key", {}, 0, 12.0f / 256, 0.125f, 2 * 329.6275569},
        {"key without KBT", {{0, 0}}, 0, 12.0f / 256, 0.125f, 329.6275569},
        {"pitch input", {{0, 0}}, -12.0f / 256, 0, 0.125f, 329.6275569 / 2},
        {"freq factor 2", {}, 0, 0, 0.25f, 2 * 329.6275569},
        {"fixed 100 Hz", {{2, 1}, {3, 2}}, 0, 0, 0.125f, 100},
        {"fixed 1 Hz fine 50", {{2, 1}, {3, 4}, {4, 50}}, 0, 0, 0.125f, std::sqrt(10.0)},
        {"fixed follows the key", {{2, 1}, {3, 3}}, 0, 12.0f / 256, 0.125f, 2000},
    };
    for (const Case& c : cases) {
        Rig r("Operator");
        for (auto [k, v] : c.knobs)
            r.knob(k, v);
        r.in[0] = c.freq_in;
        r.in[6] = c.pitch_in;
        r.ctx.pitch = c.key;
        r.ctx.gate = 1.0f;
        for (int n = 0; n < 2000; ++n) // into sustain at gain 1
            r.tick();
        double ph = std::fmod(2000.0 * c.hz / 48000.0, 1.0);
        for (int n = 1; n <= 200; ++n) {
            double expected = 0.25 * std::sin(2 * std::numbers::pi * (ph + n * c.hz / 48000.0));
            ASSERT_NEAR(r.tick(), expected, 2e-4) << c.what << " " << n;
        }
    }
}

TEST(FmOperator, Gates) {
    // KBG follows the voice's key; without it only the Gate input starts the envelope.
    Rig kbg("Operator"), no_kbg("Operator");
    no_kbg.knob(24, 0);
    for (Rig* r : {&kbg, &no_kbg})
        r->ctx.gate = 1.0f;
    float peak_kbg = 0, peak_no = 0;
    for (int n = 0; n < 4000; ++n) {
        peak_kbg = std::max(peak_kbg, std::fabs(kbg.tick()));
        peak_no = std::max(peak_no, std::fabs(no_kbg.tick()));
    }
    EXPECT_NEAR(peak_kbg, 0.25f, 1e-3f);
    EXPECT_LT(peak_no, 1e-5f); // an idle envelope at level 0: about -94 dB
    no_kbg.in[2] = 1.0f;
    for (int n = 0; n < 4000; ++n)
        peak_no = std::max(peak_no, std::fabs(no_kbg.tick()));
    EXPECT_NEAR(peak_no, 0.25f, 1e-3f);

    // A new gate during release restarts from the current level, not from 0.
    GainRig r;
    for (int n = 0; n < 2000; ++n)
        r.tick();
    r.ctx.gate = 0.0f;
    for (int n = 0; n < 3000; ++n)
        r.tick();
    double released = r.level();
    EXPECT_LT(released, 120.0);
    EXPECT_GT(released, 60.0);
    r.ctx.gate = 1.0f;
    double next = r.level();
    EXPECT_GT(next, released);
    EXPECT_LT(next, released + 5.0);

    // reset forgets the gate, so a held gate starts the attack again.
    GainRig held;
    held.knob(10, 60); // a fall towards L2 0 after the attack
    held.knob(11, 0);
    for (int n = 0; n < 2000; ++n)
        held.tick();
    double falling = held.level();
    EXPECT_LT(falling, 124.0);
    held.m->reset();
    EXPECT_GT(held.level(), falling);
}

TEST(FmOperator, SyncRestartsThePhase) {
    Rig r("Operator");
    r.knob(1, 1);
    r.ctx.gate = 1.0f;
    r.run(77);
    r.ctx.gate = 0.0f;
    r.tick();
    r.ctx.gate = 1.0f;
    // The edge sets the phase to 0; it then advances once before the read.
    float y = r.tick();
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 0.25f * std::sin(2 * std::numbers::pi * 329.63 / 48000) + 1e-6);
}

TEST(FmOperator, NoteInputAndSilence) {
    // With the Note input connected the key comes from it, not from the voice.
    Rig r("Operator");
    r.knob(21, 99); // right depth, linear down
    bool flags[7] = {false, false, false, true, false, false, false};
    r.m->set_connected(flags);
    r.in[0] = 0.0f;
    r.in[1] = 1.0f / 32;
    r.in[3] = 30.0f / 256; // 30 semitones above 64: group 9
    r.ctx.note = 64;
    r.ctx.gate = 1.0f;
    float y = 0;
    for (int n = 0; n < 2000; ++n)
        y = r.tick();
    EXPECT_NEAR(y / 0.25, std::exp2(-99.0 * 9 * 329 / 4096 / 8), 1e-6);
    // A gain below 1e-6 is exact silence.
    r.knob(22, 0);
    EXPECT_EQ(r.tick(), 0.0f);
    // Off is silent.
    Rig off("Operator");
    off.knob(23, 0);
    off.ctx.gate = 1.0f;
    for (int n = 0; n < 500; ++n)
        ASSERT_EQ(off.tick(), 0.0f);
}

} // namespace

TEST(FmOperator, KeptResultsGiveTheSamplesOfWorkingOutEverySample) {
    // The twin hears a knob move before every sample, so it works everything out again.
    using rovivev::modules::osc::fm_operator::Operator;
    Operator kept, fresh;
    const float knobs[][2] = {{7, 4},   {8, 60}, {10, 30}, {12, 90}, {14, 50}, {16, 5},
                              {17, 60}, {18, 2}, {19, 40}, {20, 1},  {21, 70}, {22, 80}};
    for (Operator* op : {&kept, &fresh})
        for (const auto& [knob, value] : knobs)
            op->set_param(static_cast<std::size_t>(knob), value);
    const bool connected[] = {false, false, false, true, false, false, false};
    rovivev::Context ctx(96000.0f);
    for (std::size_t n = 0; n < 30000; ++n) {
        // Inputs that hold for a while and then move, a gate let go and taken again.
        const float step = static_cast<float>(n / 700);
        const float in[] = {0.125f,
                            0.01f * std::sin(0.01f * static_cast<float>(n)),
                            (n / 9000) % 2 == 0 ? 1.0f : 0.0f,
                            0.02f * step,
                            0.05f * step,
                            0.25f - 0.01f * step,
                            n % 3000 < 1500 ? 0.0f : 0.001f * step};
        ctx.pitch = (n / 5000) % 2 == 0 ? 0.0f : 0.03f;
        if (n == 15000)
            for (Operator* op : {&kept, &fresh})
                op->set_connected(connected);
        fresh.set_param(22, 80);
        float a_out = 0.0f, b_out = 0.0f;
        kept.tick(in, {&a_out, 1}, ctx);
        fresh.tick(in, {&b_out, 1}, ctx);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a_out), std::bit_cast<std::uint32_t>(b_out))
            << "sample " << n;
    }
}
