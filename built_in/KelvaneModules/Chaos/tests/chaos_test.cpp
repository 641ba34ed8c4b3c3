/*
 * Checks the module against its own copy of the equations and through its output, screen and entry
 * points. slope, rk4 and limited rebuild the expected signal from Form::of and start_point, so the
 * calibration table is shared with the module while the integration is not. Trigger, knob and gate
 * tests watch the output samples, and the screen tests decode the draw list and count or read its
 * entries. Outputs are divided by Level, 5 unless a test sets it, before they are compared with
 * scaled coordinates.
 */
#include "Chaos/chaos.hpp"

#include "harness.hpp"
#include "support/draw_list.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace chaos {
namespace {

using built_in_test::Made;
using kelvane_module::panel::PointerEvent;
using kelvane_module::panel::PointerTag;

// The same equations, written out again for the reference integration.
std::array<double, 3> slope(int a, double p, const std::array<double, 3>& s) {
    const double x = s[0], y = s[1], z = s[2];
    switch (a) {
    case 0:
        return {10 * (y - x), x * (p - z) - y, x * y - 8.0 / 3.0 * z};
    case 1:
        return {-y - z, x + 0.2 * y, 0.2 + z * (x - p)};
    case 2:
        return {std::sin(y) - p * x, std::sin(z) - p * y, std::sin(x) - p * z};
    default:
        return {35 * (y - x), (p - 35) * x - x * z + p * y, x * y - 3 * z};
    }
}

void rk4(int a, double p, std::array<double, 3>& s, double h) {
    // Takes v by value, so s stays at the start of the step until all four slopes are known.
    auto add = [](std::array<double, 3> v, double k, const std::array<double, 3>& d) {
        for (int i = 0; i < 3; ++i)
            v[i] += k * d[i];
        return v;
    };
    const auto k1 = slope(a, p, s);
    const auto k2 = slope(a, p, add(s, h / 2, k1));
    const auto k3 = slope(a, p, add(s, h / 2, k2));
    const auto k4 = slope(a, p, add(s, h, k3));
    for (int i = 0; i < 3; ++i)
        s[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
}

// Works in float as limit() does, so that rounding in the bend does not add to the measured error.
float limited(double v) {
    const auto f = static_cast<float>(v);
    const float room = 1.0f - 0.8f;
    return std::fabs(f) <= 0.8f
               ? f
               : std::copysign(0.8f + room * std::tanh((std::fabs(f) - 0.8f) / room), f);
}

TEST(Chaos, FollowsAFineIntegrationOverTheFirstCycles) {
    constexpr float rate = 48000, hz = 50;
    for (int a = 0; a < 4; ++a)
        for (float c : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(attractor_name(a)) + " at Chaos " + std::to_string(c));
            Made<Chaos> m(rate);
            m.set(0, float(a));
            m.set(1, hz);
            m.set(2, c);
            const Form f = Form::of(a, c);
            std::array<double, 3> s = start_point(a);
            // 16 reference steps per sample, against one in the module: 64 * 50 / 48000 is below
            // 1.
            const double h = f.period * hz / rate / 16;
            double worst = 0;
            // Two cycles of Rate.
            for (int n = 0; n < 2 * 960; ++n) {
                for (int k = 0; k < 16; ++k)
                    rk4(a, f.parameter, s, h);
                const auto& out = m.tick();
                const double want[] = {limited((s[0] - f.cx) / f.sx), limited((s[1] - f.cy) / f.sy),
                                       limited((s[2] - f.cz) / f.sz)};
                for (int i = 0; i < 3; ++i)
                    worst = std::max(worst, std::fabs(out[std::size_t(i)] / 5 - want[i]));
            }
            EXPECT_LT(worst, 1e-4);
        }
}

TEST(Chaos, CalibrationFollowsTheKnots) {
    // Chaos 0.5 falls right on the fifth knot with a blend factor of 0, so exact comparison holds;
    // the parameter is 25 + 0.5 * 30 = 40.
    const Form mid = Form::of(0, 0.5);
    EXPECT_DOUBLE_EQ(mid.parameter, 40);
    EXPECT_DOUBLE_EQ(mid.cz, 35.811);
    EXPECT_DOUBLE_EQ(mid.sy, 31.353);
    EXPECT_DOUBLE_EQ(mid.period, 0.6016);
    // Chaos 1 is reached from the eighth knot with a factor of 1, where rounding can creep in,
    // hence the tolerance.
    const Form top = Form::of(3, 1);
    EXPECT_NEAR(top.parameter, 25.5, 1e-12);
    EXPECT_NEAR(top.sz, 14.091, 1e-12);
    EXPECT_NEAR(top.period, 0.4093, 1e-12);
    // 1/16 is half way between the first two knots.
    const Form between = Form::of(2, 1.0 / 16);
    EXPECT_NEAR(between.sx, (8.72 + 9.391) / 2, 1e-12);
}

// The orbit restarts exactly when the output jumps back to the start point's
// (these tests run at Rate 200 Hz).
bool restarted(Made<Chaos>& m, float reset) {
    // This also ticks m, and Reset stays at the given value afterwards. The exact comparison works
    // because a new module with the same settings runs the same arithmetic from the same start
    // point, so the other knobs of m must be at their defaults.
    m.in()[0] = reset;
    const float x = m.tick()[0];
    Made<Chaos> fresh(48000);
    fresh.set(1, 200);
    return x == fresh.tick()[0];
}

TEST(Chaos, ResetNeedsOneToRiseAndHalfToFall) {
    Made<Chaos> m(48000);
    m.set(1, 200);
    for (int i = 0; i < 500; ++i)
        m.tick();
    struct Step {
        float reset;
        bool restarts;
    };
    // In turn: 0.7 is too low to rise, 1.0 rises, 0.6 stays high, so the next 1.0 is no new edge;
    // 0.4 falls, and the last 1.0 rises again.
    const Step steps[] = {{0.7f, false}, {1.0f, true},  {0.6f, false},
                          {1.0f, false}, {0.4f, false}, {1.0f, true}};
    float held = 0;
    for (const Step& s : steps) {
        // Holding the previous Reset value keeps the trigger state while the orbit moves off, so
        // that a restart shows as a jump.
        for (int i = 0; i < 50; ++i) { // away from the start point, Reset unchanged
            m.in()[0] = held;
            m.tick();
        }
        EXPECT_EQ(restarted(m, s.reset), s.restarts) << "reset " << s.reset;
        held = s.reset;
    }
}

TEST(Chaos, AttractorKnobRoundsAndClampsAndRestartsOnlyOnChange) {
    struct Case {
        float value;
        const char* name;
    };
    const Case cases[] = {
        {2.4f, "Thomas"}, {2.6f, "Chen"}, {-1, "Lorenz"}, {7, "Chen"}, {0.5f, "R\xc3\xb6ssler"}};
    for (const Case& c : cases) {
        Made<Chaos> m(48000);
        m.set(0, 1); // start away from the asked one
        // Overwrites the 1 before any tick. Were -1 refused instead of clamped, the screen would
        // name Rössler.
        m.set(0, c.value);
        // The screen learns of the attractor only when tick applies the knob.
        m.tick();
        const auto entries = [&] {
            kelvane_module::panel::Drawing d;
            m.module().screen()->draw(d);
            return screen_test::texts(screen_test::decode(d.words()));
        }();
        ASSERT_FALSE(entries.empty());
        // The name is the first text that draw puts out, before the axes.
        EXPECT_EQ(entries[0], c.name) << c.value;
    }

    Made<Chaos> m(48000);
    m.set(1, 200);
    for (int i = 0; i < 100; ++i)
        m.tick();
    // Rounds to 0, the index already in use, so follow_knobs finds no change.
    m.set(0, 0.2f); // still Lorenz: no restart
    EXPECT_FALSE(restarted(m, 0));
}

TEST(Chaos, OutputsStayWithinLevelAndTheGateHasHysteresis) {
    for (int a = 0; a < 4; ++a) {
        Made<Chaos> m(48000);
        m.set(0, float(a));
        m.set(1, 300);
        m.set(2, 1);
        m.set(3, 3);
        int flips = 0;
        bool gate = false;
        double worst = 0;
        EXPECT_NO_HEAP({
            for (int n = 0; n < 48000; ++n) {
                const auto& out = m.tick();
                for (int i = 0; i < 3; ++i)
                    worst = std::max(worst, double(std::fabs(out[std::size_t(i)])));
                const bool high = out[3] == 10;
                ASSERT_TRUE(out[3] == 0 || high);
                if (high != gate) {
                    // The gate only changes beyond ±0.02 of X.
                    EXPECT_GT(std::fabs(out[0] / 3), 0.02f);
                    EXPECT_EQ(high, out[0] > 0);
                    ++flips;
                }
                gate = high;
            }
        });
        EXPECT_LE(worst, 3.0);
        EXPECT_GT(flips, 4) << attractor_name(a);
    }

    Made<Chaos> silent(48000);
    // Level 0 silences X, Y and Z, but the gate is taken before Level and must still go high at
    // some point.
    silent.set(3, 0);
    silent.set(1, 200);
    bool gated = false;
    for (int n = 0; n < 48000; ++n) {
        const auto& out = silent.tick();
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 0);
        gated = gated || out[3] == 10;
    }
    EXPECT_TRUE(gated);
}

TEST(Chaos, FastRateTakesSixStepsAndOneTrailPointPerSample) {
    Made<Chaos> m(48000);
    m.set(1, 4000);
    const Form f = Form::of(0, 0.5);
    std::array<double, 3> s = start_point(0);
    // ceil(64 * 4000 / 48000) = 6 steps per sample. The reference uses the same step size, which
    // allows a tighter tolerance than in the first test.
    const double h = f.period * (4000.0 / 48000) / 6;
    for (int n = 0; n < 64; ++n) {
        for (int k = 0; k < 6; ++k)
            rk4(0, f.parameter, s, h);
        const auto& out = m.tick();
        ASSERT_NEAR(out[0] / 5, limited((s[0] - f.cx) / f.sx), 1e-6) << n;
    }
    kelvane_module::panel::Drawing d;
    m.module().screen()->draw(d);
    // The trail's line runs hold all 64 points and the head.
    std::size_t points = 0;
    for (const auto& e : screen_test::decode(d.words()))
        if (e.kind == 2 && e.width() > 0.9f)
            points += e.points().size() / 2 - 1;
    EXPECT_EQ(points, 64u);
}

TEST(Chaos, LightFollowsTheGate) {
    Made<Chaos> m(48000);
    m.set(1, 300);
    // Only the first element is passed on; the second must keep its -1, which shows that nothing
    // is written past the span.
    std::array<float, 2> light{-1, -1};
    for (int n = 0; n < 4800; ++n) {
        const float gate = m.tick()[3];
        ASSERT_EQ(m.module().lights(std::span<float>(light.data(), 1)), 1u);
        EXPECT_EQ(light[0], gate == 10 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(light[1], -1);
}

TEST(ChaosScreen, ClicksCycleThePlaneAndARestartLeavesOnlyTheHead) {
    Made<Chaos> m(48000);
    m.set(1, 100);
    // 48 * 100 / 48000 is 0.1 point per sample, so about 480 points, enough to fill all twelve
    // runs without wrapping the ring.
    for (int n = 0; n < 4800; ++n)
        m.tick();
    auto screen = m.module().screen();
    auto draw = [&] {
        kelvane_module::panel::Drawing d;
        screen->draw(d);
        return screen_test::decode(d.words());
    };
    auto runs = [](const std::vector<screen_test::Entry>& e) {
        int n = 0;
        for (const auto& x : e)
            n += x.kind == 2 && x.width() > 0.9f;
        return n;
    };
    auto first = draw();
    EXPECT_EQ(runs(first), 12);
    EXPECT_EQ(screen_test::texts(first), (std::vector<std::string>{"Lorenz", "X Z"}));
    for (const auto& e : first)
        EXPECT_EQ(e.clip, (std::vector<float>{8, 22, 247, 154}));

    struct Click {
        PointerEvent e;
        bool used;
        const char* plane;
    };
    // Lorenz starts in X-Z. Used clicks go on to Y-Z, X-Y and back to X-Z; the second field of a
    // press must be inside the frame, where x = 7 is just outside and both corners count as
    // inside.
    const Click clicks[] = {
        {{PointerTag::press, 100, 100, 0, 0}, true, "Y Z"},
        {{PointerTag::press, 100, 100, 1, 0}, false, "Y Z"},
        {{PointerTag::press, 7, 100, 0, 0}, false, "Y Z"},
        {{PointerTag::release, 100, 100, 0, 0}, false, "Y Z"},
        {{PointerTag::press, 247, 154, 0, 0}, true, "X Y"},
        {{PointerTag::press, 8, 22, 0, 0}, true, "X Z"},
    };
    for (const Click& c : clicks) {
        EXPECT_EQ(screen->pointer(c.e), c.used);
        EXPECT_EQ(screen_test::texts(draw())[1], c.plane);
    }

    // Three used clicks have brought the view back to 0, which is X-Y for Rössler. The tick
    // restarts the orbit and adds only 0.1 to the trail step, so no new point is stored.
    m.set(0, 1);
    m.tick();
    const auto after = draw();
    EXPECT_EQ(runs(after), 0);
    EXPECT_EQ(screen_test::texts(after), (std::vector<std::string>{"R\xc3\xb6ssler", "X Y"}));
    int dots = 0;
    for (const auto& e : after)
        dots += e.kind == 1 && e.points().size() == 32;
    EXPECT_EQ(dots, 2);
}

TEST(Chaos, SurvivesEveryRateAndKnobCorner) {
    built_in_test::survives_noise<Chaos>(10.0f, 0.5);
    built_in_test::takes_params_from_another_thread<Chaos>();
}

TEST(Chaos, EntryPointsOfAModuleWithoutScreenKnobs) {
    kelvane_built_in_table t{};
    kelvane_built_in(t);
    ASSERT_NE(t.screen_knobs, nullptr);
    void* p = t.new_instance(48000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(t.screen_knobs(p), 0u);
    EXPECT_EQ(t.get_param(p, 1), 0.5f);
    t.set_param(p, 1, 7);
    // get_param gives back the value as it was set, NaN included, and 0 for index 4, past the last
    // parameter.
    t.set_param(p, 3, NAN);
    EXPECT_EQ(t.get_param(p, 1), 7);
    EXPECT_TRUE(std::isnan(t.get_param(p, 3)));
    EXPECT_EQ(t.get_param(p, 4), 0);
    EXPECT_EQ(t.menu(p), nullptr);
    EXPECT_EQ(t.get_state(p), nullptr);
    // Starts at 9 to show that art writes the 0 itself.
    std::uint32_t length = 9;
    EXPECT_EQ(t.art(&length), nullptr);
    EXPECT_EQ(length, 0u);
    ASSERT_NE(t.panel(p), nullptr);
    EXPECT_NE(std::string(t.panel(p)).find("\"screens\""), std::string::npos);

    float light = -1;
    // With room for no lights the count is still returned and the value stays untouched.
    EXPECT_EQ(t.lights(p, &light, 0), 1u);
    EXPECT_EQ(light, -1);
    float in = 0, out[4] = {};
    t.set_param(p, 1, 300);
    bool lit = false;
    EXPECT_NO_HEAP({
        for (int n = 0; n < 4800; ++n) {
            t.tick(p, &in, out);
            EXPECT_EQ(t.lights(p, &light, 1), 1u);
            EXPECT_EQ(light, out[3] == 10 ? 1.0f : 0.0f);
            lit = lit || light == 1;
        }
    });
    EXPECT_TRUE(lit);

    std::uint32_t words = 0;
    const float* first = t.draw(p, &words);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(words, 0u);
    EXPECT_EQ(t.pointer(p, 1, 0x10000, 0, 100, 100, 0, 0), 1u);
    EXPECT_EQ(t.pointer(p, 7, 0, 0, 100, 100, 0, 0), 0u);
    // The instance came from new_instance and is handed back through the same table.
    t.free_instance(p);
}

} // namespace
} // namespace chaos
