/*
 * Drives the module through its C table and checks the screen from two sides: pointer events go
 * in, and their effect is read from the knob values or from the decoded draw list. Session owns
 * one instance; its selected() finds the badge in a fresh drawing, so asking for the selection
 * also draws. In the draw list, kind 1 is a filled shape, 2 a line and 3 a text. Levels lie on a
 * scale with 0 dB at y 28 and 182 units for 60 dB.
 */
#include "Multiband/multiband.hpp"

#include "support/draw_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace multiband {
namespace {

using screen_test::Entry;

// x of a frequency on the graph.
float at(float f) {
    // The graph runs logarithmically over three decades from x 6 to 504, so 200 Hz lies a third of
    // the way, at 6 + 166 = 172, and 2 kHz at 338.
    return 6 + 498 * std::log(f / 20) / std::log(1000.0f);
}

// An instance driven through its C table alone.
class Session {
public:
    Session() {
        kelvane_built_in(table_);
        p_ = table_.new_instance(48000);
    }
    ~Session() { table_.free_instance(p_); }
    // A copy would free the same instance a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The first number is the event kind of the C table, and the result tells whether the screen
    // used the event. Move and wheel share the last argument: vertical movement for one, turn
    // amount for the other.
    bool press(float x, float y, std::uint32_t button = 0) { return send(1, button, x, y); }
    bool release(float x, float y) { return send(2, 0, x, y); }
    bool move(float x, float y, float dx, float dy) { return send(3, 0, x, y, dx, dy); }
    bool wheel(float x, float y, float amount) { return send(4, 0, x, y, 0, amount); }
    bool double_click(float x, float y) { return send(5, 0, x, y); }
    bool leave() { return send(6, 0, 0, 0); }
    float param(std::uint32_t i) { return table_.get_param(p_, i); }
    void set(std::uint32_t i, float v) { table_.set_param(p_, i, v); }
    void tick(float input = 0) {
        float in[3] = {input, 0, 0}, out[2] = {};
        table_.tick(p_, in, out);
    }

    std::vector<Entry> draw() {
        std::uint32_t n = 0;
        const float* words = table_.draw(p_, &n);
        return screen_test::decode(std::span<const float>(words, n));
    }
    // The band the strip shows, from its badge; none while it shows the hint.
    std::optional<int> selected() {
        // stoi stops at the first character that is no digit, so the badge "2 S" of a soloed band
        // still reads as 2. The number counts from 1.
        for (const Entry& e : draw())
            if (e.kind == 3 && e.x() == 17 && e.y() == 234.5f)
                return std::stoi(e.text());
        return std::nullopt;
    }
    std::vector<float> crossovers() {
        std::vector<float> f;
        const auto n = static_cast<std::size_t>(param(4));
        for (std::size_t k = 0; k + 1 < n; ++k)
            f.push_back(param(5 + std::uint32_t(k)));
        return f;
    }

private:
    bool send(std::uint32_t kind, std::uint32_t a, float x, float y, float z = 0, float w = 0) {
        return table_.pointer(p_, kind, a, 0, x, y, z, w) == 1;
    }
    kelvane_built_in_table table_{};
    void* p_ = nullptr;
};

TEST(MultibandScreen, NewModuleShowsThreeBandsAtTheirThresholds) {
    Session s;
    const auto entries = s.draw();
    int columns = 0, thresholds = 0, crossovers = 0;
    for (const Entry& e : entries) {
        if (e.kind == 1 && e.color()[3] == 0.04f)
            ++columns;
        // Two points at equal height make a horizontal line; -20 dB lies at 28 + 20 * 182 / 60 =
        // 88.667.
        if (e.kind == 2 && (e.width() == 1.2f) && e.points().size() == 4 &&
            e.points()[1] == e.points()[3]) {
            EXPECT_NEAR(e.points()[1], 88.6667f, 0.01f);
            ++thresholds;
        }
        if (e.kind == 2 && e.width() == 1.0f && e.points()[1] == 20 && e.points()[3] == 218)
            ++crossovers;
    }
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(thresholds, 3);
    EXPECT_EQ(crossovers, 2);
    const auto t = screen_test::texts(entries);
    for (const char* label : {"1", "2", "3", "1k", "-60"})
        EXPECT_NE(std::find(t.begin(), t.end(), label), t.end()) << label;
    EXPECT_EQ(t.back(),
              "Click a band to edit it  \xc2\xb7  double-click to split it  \xc2\xb7  drag "
              "a line to move it, double-click it to merge");
    EXPECT_EQ(s.selected(), std::nullopt);
}

TEST(MultibandScreen, DraggingAThresholdLineFollowsThePointer) {
    Session s;
    // The press is below the line at y 88.7 and still takes hold: away from a crossover, the
    // column drags its threshold.
    EXPECT_TRUE(s.press(255, 100));
    EXPECT_EQ(s.selected(), 2);
    // The movement counts, not the position: 30.333 units up at 182 / 60 units per dB is 10 dB.
    EXPECT_TRUE(s.move(255, 70, 5, -30.333333f));
    EXPECT_NEAR(s.param(15), -10, 1e-3);
    const auto t = screen_test::texts(s.draw());
    EXPECT_NE(std::find(t.begin(), t.end(), "-10.0 dB"), t.end());
    EXPECT_TRUE(s.release(255, 70));
    EXPECT_FALSE(s.release(255, 70));
    EXPECT_FALSE(s.move(255, 40, 0, -30)); // nothing held
    EXPECT_NEAR(s.param(15), -10, 1e-3);
}

TEST(MultibandScreen, CrossoverDragsStopAThirdOfAnOctaveFromTheirNeighbours) {
    struct Case {
        const char* what;
        float press_x;
        float dx;
        std::vector<float> crossovers;
    };
    const float x200 = at(200);
    // The first crossover may go down to 20 Hz, and up to a third of an octave below 2000. In the
    // third case the press is 5 units beside the line, yet the line ends on 400, because the
    // offset at the press is not added. At 5.5 units the line is out of reach and the sideways
    // move changes nothing.
    const Case cases[] = {
        {"right to the next", x200 + 4, 400, {2000 / 1.2599210f, 2000}},
        {"left to the end", x200 - 4, -400, {20, 2000}},
        {"a little", x200 + 5, at(400) - x200, {400, 2000}},
        {"too far off is a threshold drag", x200 + 5.5f, 400, {200, 2000}},
    };
    for (const Case& c : cases) {
        Session s;
        EXPECT_TRUE(s.press(c.press_x, 150)) << c.what;
        EXPECT_TRUE(s.move(c.press_x + c.dx, 150, c.dx, 0)) << c.what;
        const auto f = s.crossovers();
        ASSERT_EQ(f.size(), c.crossovers.size()) << c.what;
        for (std::size_t k = 0; k < f.size(); ++k)
            EXPECT_NEAR(f[k], c.crossovers[k], c.crossovers[k] * 1e-3f) << c.what;
    }

    // Lines pushed together against 20 kHz: a tie goes to the lowest.
    Session s;
    s.set(4, 6);
    for (std::uint32_t k = 7; k <= 9; ++k)
        s.set(k, 20000);
    // Three lines share x 504. Taking the lowest matters, since the spacing rule would hold a
    // higher one in place when dragged left.
    EXPECT_TRUE(s.press(502, 150));
    EXPECT_TRUE(s.move(402, 150, -100, 0));
    EXPECT_LT(s.param(7), 20000);
    EXPECT_EQ(s.param(8), 20000);
    EXPECT_EQ(s.param(9), 20000);
}

TEST(MultibandScreen, DoubleClicksSplitAndMerge) {
    {
        Session s;
        // 100 Hz leaves a third of an octave on both sides within 20 to 200, so the split falls
        // where clicked and the new upper band is selected.
        EXPECT_TRUE(s.double_click(at(100), 150));
        const auto f = s.crossovers();
        ASSERT_EQ(f.size(), 3u);
        EXPECT_NEAR(f[0], 100, 0.01f);
        EXPECT_EQ(f[1], 200);
        EXPECT_EQ(f[2], 2000);
        EXPECT_EQ(s.selected(), 2);
    }
    {
        Session s;
        s.set(10, -30);
        // Two units off the line is close enough to merge; the lower band's -30 survives.
        EXPECT_TRUE(s.double_click(at(200) + 2, 150));
        EXPECT_EQ(s.crossovers(), (std::vector<float>{2000}));
        EXPECT_EQ(s.selected(), 1);
        EXPECT_EQ(s.param(10), -30);
    }
    {
        Session s;
        s.set(4, 6);
        const auto before = s.crossovers();
        // With six bands the click is still taken, but it neither splits nor selects.
        EXPECT_TRUE(s.double_click(at(100), 150));
        EXPECT_EQ(s.crossovers(), before);
        EXPECT_EQ(s.selected(), std::nullopt);
    }
    {
        Session s;
        EXPECT_FALSE(s.double_click(3, 150)); // outside
        EXPECT_EQ(s.param(4), 3);
    }
}

TEST(MultibandScreen, RemoveButtonHandsTheRangeToANeighbour) {
    struct Case {
        float band_x;
        std::vector<float> crossovers;
        float kept_thresh;
    };
    // Each band's threshold tells whose settings survive.
    const Case cases[] = {{at(100), {2000}, -20.5f}, {at(5000), {200}, -20.5f}};
    // The lowest band hands its range to the one above, which then becomes band 1; the highest
    // hands it to the one below. Either way -20.5, the middle band's threshold, must survive.
    for (const Case& c : cases) {
        Session s;
        s.set(10, -20.25f);
        s.set(15, -20.5f);
        s.set(20, -20.75f);
        EXPECT_TRUE(s.press(c.band_x, 150));
        EXPECT_TRUE(s.release(c.band_x, 150));
        EXPECT_TRUE(s.press(489, 234));
        EXPECT_EQ(s.crossovers(), c.crossovers);
        EXPECT_EQ(s.selected(), std::nullopt);
        EXPECT_EQ(s.param(c.band_x < 200 ? 10 : 15), c.kept_thresh);
    }
    Session one;
    one.set(4, 1);
    one.press(255, 150);
    for (const Entry& e : one.draw())
        EXPECT_FALSE(e.kind == 2 && !e.points().empty() && e.points()[0] == 485) << "cross drawn";
    // The button's place still takes the press, but a single band stays.
    EXPECT_TRUE(one.press(489, 234));
    EXPECT_EQ(one.param(4), 1);
}

TEST(MultibandScreen, StripButtonsFieldsAndWheel) {
    Session s;
    s.press(255, 150); // band 2
    s.release(255, 150);
    struct Step {
        const char* what;
        int kind; // 1 press, 4 wheel, 5 double click
        float x, y, amount;
        bool used;
        std::uint32_t knob;
        float value;
    };
    // The steps share one session and build on each other. 50 wheel units are 1 dB, or a quarter
    // of a doubling in ratio, so 4 becomes 4.757. The double clicks restore the defaults, and the
    // solo is left on for the badge check below.
    const Step steps[] = {
        {"bypass on", 1, 380, 234, 0, true, 18, 1},
        {"bypass off", 1, 380, 234, 0, true, 18, 0},
        {"solo on", 1, 428, 234, 0, true, 19, 1},
        {"wheel over a column", 4, 255, 150, 50, true, 15, -19},
        {"wheel over ratio", 4, 260, 234, 50, true, 16, 4 * std::pow(2.0f, 0.25f)},
        {"wheel over bypass", 4, 380, 234, 50, false, 18, 0},
        {"ratio back to default", 5, 260, 234, 0, true, 16, 4},
        {"threshold back to default", 5, 200, 234, 0, true, 15, -20},
        {"gain wheel", 4, 320, 234, -100, true, 17, -2},
        {"gain back to default", 5, 320, 234, 0, true, 17, 0},
    };
    for (const Step& st : steps) {
        bool used = false;
        if (st.kind == 1) {
            used = s.press(st.x, st.y);
            s.release(st.x, st.y);
        } else if (st.kind == 4) {
            used = s.wheel(st.x, st.y, st.amount);
        } else {
            used = s.double_click(st.x, st.y);
        }
        EXPECT_EQ(used, st.used) << st.what;
        EXPECT_NEAR(s.param(st.knob), st.value, 1e-4) << st.what;
    }
    const auto t = screen_test::texts(s.draw());
    EXPECT_NE(std::find(t.begin(), t.end(), "2 S"), t.end());

    // A strip field dragged: 4 units a dB, right or up.
    EXPECT_TRUE(s.press(200, 234));
    // 10 right and 6 up add to 16 units, or 4 dB, from -20 to -16; again the movement counts and
    // not the position.
    EXPECT_TRUE(s.move(210, 230, 10, -6));
    EXPECT_NEAR(s.param(15), -16, 1e-4);
}

TEST(MultibandScreen, FieldTexts) {
    struct Case {
        float ratio, gain;
        const char* ratio_text;
        const char* gain_text;
    };
    const Case cases[] = {
        {4, 0, "4.0:1", "+0.0 dB"}, {12, -3.5f, "12:1", "-3.5 dB"}, {100, 24, "Limit", "+24.0 dB"}};
    for (const Case& c : cases) {
        Session s;
        s.set(11, c.ratio);
        s.set(12, c.gain);
        // x 50 lies in band 1, whose ratio and gain are knobs 11 and 12.
        s.press(50, 150);
        const auto t = screen_test::texts(s.draw());
        EXPECT_NE(std::find(t.begin(), t.end(), c.ratio_text), t.end()) << c.ratio;
        EXPECT_NE(std::find(t.begin(), t.end(), c.gain_text), t.end()) << c.gain;
        EXPECT_NE(std::find(t.begin(), t.end(), "20 Hz to 200 Hz"), t.end());
    }
}

TEST(MultibandScreen, ScreenReportsTheLayoutKnobs) {
    Session s;
    // Knobs that the screen does not report come back as NaN, and so does an index past the last
    // one.
    for (std::uint32_t i : {0u, 1u, 2u, 3u, 40u})
        EXPECT_TRUE(std::isnan(s.param(i))) << i;
    EXPECT_EQ(s.param(4), 3);
    EXPECT_EQ(s.param(7), 5000);
    EXPECT_EQ(s.param(39), 0);
    s.set(4, 2.5f);
    EXPECT_EQ(s.param(4), 3);
    EXPECT_FALSE(s.leave());
    EXPECT_FALSE(s.press(255, 150, 1));
}

TEST(MultibandScreen, SilentSpectraFallByThirtyPercentADraw) {
    Session s;
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> noise(-1000, 1000);
    for (int n = 0; n < 8192; ++n)
        s.tick(noise(random));
    // The input curve: 250 points, then the two bottom corners.
    auto curve = [&] {
        for (const Entry& e : s.draw())
            if (e.kind == 1 && e.points().size() == 2 * 252)
                return e.points();
        return std::vector<float>();
    };
    const auto loud = curve();
    ASSERT_FALSE(loud.empty());
    for (int n = 0; n < 8192; ++n)
        s.tick(0);
    // Each draw advances the decay, so nothing else may draw between the two curves; an extra call
    // to curve() or selected() would upset the sum below.
    const auto quiet = curve();
    int checked = 0;
    for (std::size_t i = 0; i < 250; ++i) {
        const float x = loud[2 * i], y0 = loud[2 * i + 1], y1 = quiet[2 * i + 1];
        // Points cut off at the top or bottom edge no longer tell their level.
        if (!(y0 > 20 && y1 < 217))
            continue;
        // Level plus tilt from y; silence is floored at -180 dB.
        const float tilt = 4.5f * std::log2(20 * std::pow(1000.0f, (x - 6) / 498) / 1000);
        const float a0 = -(y0 - 28) * 60 / 182;
        const float a1 = -(y1 - 28) * 60 / 182;
        // A level L falls to 0.7 * L - 54, while the tilt is added after the smoothing and does
        // not fall with it, hence the 0.3 * tilt. At 1 kHz, where the tilt is 0, a level of 0 dB
        // becomes -54.
        EXPECT_NEAR(a1, 0.7f * a0 + 0.3f * (tilt - 180), 0.05f) << x;
        ++checked;
    }
    // Keeps the test from passing with nearly all points skipped.
    EXPECT_GT(checked, 10);
}

} // namespace
} // namespace multiband
