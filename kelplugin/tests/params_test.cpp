/*
 * Pins the plug-in's parameter table and the values that KelParams keeps on it, from ids and
 * defaults to rounding, display texts and the output ramp. Ranges and defaults are written out
 * here as plain numbers, so a change of the table that would move saved or automated values shows
 * as a failure. Values go in as plain or normalized numbers, are bent to the parameter's kind, and
 * are read back in plain form.
 */
#include "kelplugin/params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelplugin {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The framework derives a parameter's host id from its id string this way.
std::uint32_t hash31(std::string_view s) {
    std::uint32_t h = 0;
    // Bytes are taken as unsigned, so one above 127 isn't added as a negative number; the sum
    // wraps at 32 bits.
    for (unsigned char c : s)
        h = 31 * h + c;
    return h;
}

TEST(Params, IdStringsHashToTheIds) {
    for (const ParamDesc& d : param_descs()) {
        EXPECT_EQ(hash31(d.id_text), d.id) << d.name;
        // Together with the line above, this holds each id below 2^31: a hash with its top bit set
        // would fail here.
        EXPECT_EQ(hash31(d.id_text) & 0x7fffffffu, d.id) << d.name;
    }
}

TEST(Params, DefaultsInHostOrder) {
    KelParams p;
    auto [ids, values] = p.collect_values();
    std::vector<std::uint32_t> want_ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::uint32_t id = 101; id <= 116; ++id)
        want_ids.push_back(id);
    EXPECT_EQ(ids, want_ids);
    // Ten values for ids 1 to 10, then 0.5 and 0.3 for 101 and 102; the resize fills 103 to 116
    // with zeros, 26 in all.
    std::vector<double> want{0, 0, 1, 1, 120, 1, 0, 1, 0, 1, 0.5, 0.3};
    want.resize(26, 0.0);
    EXPECT_EQ(values, want);
    // Id 1 runs from -30 to 6, so its default 0 lies 30/36 of the way up; id 5 runs from 30 to
    // 300, so 120 lies at 90/270.
    EXPECT_NEAR(*p.get_normalized(1), 30.0 / 36.0, 1e-12);
    EXPECT_NEAR(*p.get_normalized(5), 90.0 / 270.0, 1e-12);
    EXPECT_FALSE(p.get_normalized(11));
    EXPECT_FALSE(p.get_plain(100));
}

TEST(Params, SettingFollowsEachKindsRules) {
    struct Case {
        std::uint32_t id;
        bool normalized;
        double in;
        double want;
    };
    // Stepped values round halves up: id 3 at normalized 0.5 is 1 + 0.5 * 7 = 4.5, which gives 5.
    // A toggle is on above 0.5 in plain form but from 0.5 in normalized form. NaN falls to the
    // lower end for ids 3 and 5.
    const Case cases[] = {
        {1, false, 100, 6},     {1, false, -100, -30}, {1, false, 2.5, 2.5},    {3, true, 0.5, 5},
        {3, true, 1.0, 8},      {3, true, -1, 1},      {3, true, nan, 1},       {5, true, 0, 30},
        {5, true, 1, 300},      {5, false, 29.4, 30},  {5, false, 120.5, 121},  {5, false, nan, 30},
        {5, false, 1e300, 300}, {2, false, 0.5, 0},    {2, false, 0.51, 1},     {4, false, 0.5, 0},
        {2, true, 0.5, 1},      {101, false, 2, 1},    {101, true, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        KelParams p;
        if (c.normalized)
            p.set_normalized(c.id, c.in);
        else
            p.set_plain(c.id, c.in);
        EXPECT_EQ(*p.get_plain(c.id), c.want) << c.id << " " << c.in;
    }
    KelParams p;
    p.set_plain(1, -3);
    // The continuous id 1 keeps its old value instead, even for infinities, which aren't clamped
    // to an end.
    for (double bad : {nan, inf, -inf}) {
        p.set_plain(1, bad);
        EXPECT_EQ(*p.get_plain(1), -3);
    }
    p.set_plain(3, 8);
    EXPECT_EQ(*p.get_normalized(3), 1.0);
    p.set_plain(11, 5); // unknown: nothing happens
}

TEST(Params, DisplayTexts) {
    KelParams p;
    EXPECT_EQ(*p.format_value(1, -3), "-3.0 dB");
    EXPECT_EQ(*p.format_value(1, -30), "-30.0 dB");
    EXPECT_EQ(*p.format_value(1, 0), "0.0 dB");
    EXPECT_EQ(*p.format_value(101, 0.5), "0.50");
    EXPECT_EQ(*p.format_value(5, 120.4), "120");
    // Rounds as setting does; printf's half-to-even would show 2.
    EXPECT_EQ(*p.format_value(3, 2.5), "3");
    EXPECT_EQ(*p.format_value(2, 1), "On");
    EXPECT_EQ(*p.format_value(10, 0.2), "Off");
    EXPECT_FALSE(p.format_value(11, 0));
    EXPECT_FALSE(p.parse_value(1, "-3.0 dB"));

    // The table is indexed by position, not by host id, and the flag asks for the unit.
    auto d = param_descs();
    EXPECT_EQ(host::text(d[p_tempo], true, 120), "120 BPM");
    EXPECT_EQ(host::text(d[p_tempo], false, 120), "120");
    EXPECT_EQ(host::text(d[p_output], true, -3), "-3.0 dB");
    EXPECT_EQ(host::text(d[p_output], false, -3), "-3.0");
    EXPECT_EQ(host::text(d[p_macro1 + 2], true, 0.25), "0.25");
    EXPECT_EQ(host::text(d[p_macro1 + 2], false, 0.25), "0.25");
    EXPECT_EQ(host::text(d[p_run], true, 1), "On");
    EXPECT_EQ(host::text(d[p_variation], true, 3), "3");
}

TEST(Params, StepCounts) {
    for (const ParamDesc& d : param_descs()) {
        // A toggle has one step and a continuous value reports 0; the two stepped ranges count
        // their gaps, 8 - 1 = 7 and 300 - 30 = 270.
        std::uint32_t want = d.kind == ParamKind::toggle ? 1 : d.kind == ParamKind::real ? 0 : 0;
        if (d.id == 3)
            want = 7;
        if (d.id == 5)
            want = 270;
        EXPECT_EQ(d.steps(), want) << d.name;
    }
}

TEST(Params, OutputRampsLinearlyOver20ms) {
    KelParams p;
    p.set_sample_rate(1000.0); // 20 samples
    p.set_plain(1, -20.0);
    double v = 0;
    // From the default 0 to -20 in 20 samples is 1 dB a sample, so ten calls reach -10.
    for (int i = 0; i < 10; ++i)
        v = p.next_output_db();
    EXPECT_NEAR(v, -10.0, 1e-9);
    for (int i = 0; i < 10; ++i)
        v = p.next_output_db();
    // Compared exactly: the ramp must land on its target, with no rounding error left from the
    // steps.
    EXPECT_EQ(v, -20.0);
    EXPECT_EQ(p.next_output_db(), -20.0);
    p.set_plain(1, 6.0);
    p.snap_smoothers();
    EXPECT_EQ(p.next_output_db(), 6.0);
}

struct Recorder final : host::Gestures {
    void begin(std::uint32_t id) override { log.push_back("b" + std::to_string(id)); }
    void set(std::uint32_t id, double v) override {
        log.push_back("s" + std::to_string(id) + "=" + std::to_string(v));
    }
    void end(std::uint32_t id) override { log.push_back("e" + std::to_string(id)); }
    bool standalone() const override { return false; }
    std::vector<std::string> log;
};

TEST(Params, GestureNormalisesByTheRange) {
    Recorder r;
    // 165 is (165 - 30) / 270 = 0.5 of the range, and the host must see begin, set and end in that
    // order.
    host::gesture(r, 5, 165.0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"b5", "s5=0.500000", "e5"}));
}

} // namespace
} // namespace kelplugin
