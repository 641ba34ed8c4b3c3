/*
 * Checks user-written formulas at two levels: through the kel/Expr module, where text goes in by
 * set_text and a tick produces the output, and directly through expr::compile and expr::run. Value
 * tests need the formula set before the tick, since the tick evaluates whatever was last accepted.
 * The result table gets a fresh rig for each formula, so no previous output leaks between rows,
 * while the tests of carried output and recovery from errors keep one rig on purpose.
 */
#include "rig.hpp"

#include "rovivev/modules/kel/expr.hpp"

#include <gtest/gtest.h>

#include <cmath>

using kel_rig::Rig;
namespace ex = rovivev::modules::kel::expr;

namespace {

// The module's first output for a formula, with x1 at 2 V and the default knobs.
float value_of(const std::string& formula) {
    Rig r("kel/Expr");
    EXPECT_EQ(r.m->set_text(formula), std::nullopt) << formula;
    r.input("x1") = 2.0f;
    r.tick();
    return r.output("Out");
}

std::string nested(int brackets) {
    return std::string(brackets, '(') + "1" + std::string(brackets, ')');
}

// Each level leaves its left 1 waiting while the bracket is worked out, so ones(n) needs n values
// at once: ones(3) is 1+(1+(1)), with two waiting and one innermost. It reaches the value limit at
// 33 with only 32 brackets, well short of the bracket limit.
std::string ones(int count) {
    std::string s = "1";
    for (int i = 1; i < count; ++i)
        s = "1+(" + s + ")";
    return s;
}

} // namespace

TEST(KelExpr, Results) {
    struct Case {
        const char* formula;
        float want;
    };
    // Several rows pin down choices that could go either way. Powers group from the right, so 2 ^
    // 3 ^ 2 is 2 ^ 9 = 512 and not 64, and they bind tighter than a leading minus. Comparisons
    // chain from the left: 3 > 2 > 1 becomes 1 > 1, which is 0. Finite results are held to ±1000,
    // but 1 / 0 and sqrt(-1) give 0. clip takes its bounds in either order.
    const Case cases[] = {
        {"x * k1", 1.0f},
        {"x1 * k1", 1.0f},
        {"1 - 2 - 3", -4.0f},
        {"2 ^ 3 ^ 2", 512.0f},
        {"-2 ^ 2", -4.0f},
        {"2 ^ -1", 0.5f},
        {"2^-2", 0.25f},
        {"-x1*3", -6.0f},
        {"+3", 3.0f},
        {"1 + 2 * 3", 7.0f},
        {"(1 + 2) * 3", 9.0f},
        {"1 < 2 == 1", 1.0f},
        {"3 > 2 > 1", 0.0f},
        {"1 <= 1 && 2 >= 3 || 1 != 1", 0.0f},
        {"!0 + !5", 1.0f},
        {"7 % 3", 1.0f},
        {"-7 % 3", -1.0f},
        {"hz(0)", 261.62558f},
        {"hz(1)", 523.25116f},
        {"fold(1.5, 1)", 0.5f},
        {"fold(-1.5, 1)", -0.5f},
        {"fold(5, 0)", 0.0f},
        {"fold(0.3, -1)", 0.3f},
        {"clip(5, 1, -1)", 1.0f},
        {"clip(-5, 1, -1)", -1.0f},
        {"if(0, 1, 2)", 2.0f},
        {"if(x1 > 1, 1, 2)", 1.0f},
        {"sign(-3)", -1.0f},
        {"sign(0)", 0.0f},
        {"frac(-0.25)", 0.75f},
        {"round(-2.5)", -3.0f},
        {"floor(-1.5) + ceil(1.2)", 0.0f},
        {"min(3, 1) + max(3, 1)", 4.0f},
        {"abs(-2) * sqrt(4)", 4.0f},
        {"pow(2, 10)", 1000.0f},
        {"atan2(1, 0) * 2 - pi", 0.0f},
        {"exp(0) + log(e) + log2(8)", 5.0f},
        {"sin(0) + cos(0) + tan(0) + tanh(0)", 1.0f},
        {"1 / 0", 0.0f},
        {"sqrt(-1)", 0.0f},
        {"1e9", 1000.0f},
        {"-1e9", -1000.0f},
        {"1e99", 0.0f},
        {"1e-99 + 1", 1.0f},
        {".5 + 1. + 2.5e-1 + 1E+0", 2.75f},
        {"k1 + k2 + k3 + k4", 2.0f},
        {"sr", 1000.0f},
        {"x2 + x3 + x4 + gate + vel + t", 0.0f},
        {"\u00a0x1\u2003*\tk1\n", 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(value_of(c.formula), c.want) << c.formula;
}

TEST(KelExpr, VariablesReadTheContext) {
    Rig r("kel/Expr", 48000.0f);
    r.ctx.pitch = kel_rig::legacy_pitch(72.0f); // one octave above middle C: 1 V
    r.ctx.gate = 1.0f;
    r.ctx.velocity = 0.5f;
    r.ctx.sample_count = 480; // 10 ms
    auto one = [&](const char* f) {
        EXPECT_EQ(r.m->set_text(f), std::nullopt);
        r.m->tick(r.in, r.out, r.ctx);
        return r.out[0];
    };
    EXPECT_FLOAT_EQ(one("key"), 1.0f);
    EXPECT_FLOAT_EQ(one("gate"), 10.0f);
    EXPECT_FLOAT_EQ(one("vel"), 5.0f);
    // The rate itself is 48000, but the output is held at 1000; dividing inside the formula shows
    // that the limit applies to the result and not to the variable.
    EXPECT_FLOAT_EQ(one("sr"), 1000.0f);
    EXPECT_FLOAT_EQ(one("sr / 100"), 480.0f);
    // 480 samples / 48000 Hz = 0.01 s.
    EXPECT_FLOAT_EQ(one("t"), 0.01f);
}

TEST(KelExpr, PreviousOutputCarriesUntilReset) {
    Rig r("kel/Expr");
    ASSERT_EQ(r.m->set_text("y + 1"), std::nullopt);
    // Sample i gives i + 1 until the output limit: index 999 reaches 1000, and the last five
    // samples show it staying there.
    const auto out = r.run(1005, "Out");
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(out[999], 1000.0f);
    EXPECT_EQ(out[1004], 1000.0f);
    // Reset clears the previous output but keeps the formula, so counting starts again from 1.
    r.m->reset();
    EXPECT_EQ(r.run(2, "Out"), (std::vector<float>{1.0f, 2.0f}));
}

TEST(KelExpr, CompileErrorsNameTheirPlace) {
    struct Case {
        std::string formula;
        std::string message;
    };
    const std::string known = "isn't known (x1–x4, k1–k4, y, t, sr, key, gate, vel)";
    // Places count from 1, and a missing end is reported one past the last character, so "1 +"
    // fails at 4. An empty message marks a formula that must compile. The pairs 99/100 and 32/33
    // sit on either side of the two limits; with 100 brackets the place is 101, the digit after
    // them.
    const Case cases[] = {
        {"", "the formula is empty"},
        {"   ", "the formula is empty"},
        {"1 +", "at 4: a value is missing at the end"},
        {"(1", "at 3: expected )"},
        {"sin 1", "at 5: sin needs its values in brackets: sin(…)"},
        {"min(1)", "at 6: min takes 2 values, separated by commas"},
        {"sin(1, 2)", "at 6: expected ) after sin's 1 value"},
        {"clip(1, 2, 3, 4)", "at 13: expected ) after clip's 3 values"},
        {"foo", "at 1: 'foo' " + known},
        {"2 * Foo_1", "at 5: 'Foo_1' " + known},
        {"1 $ 2", "at 3: expected an operator or the end"},
        {"1 = 2", "at 3: expected an operator or the end"},
        {"1 & 2", "at 3: expected an operator or the end"},
        {"1.2.3", "at 1: not a number"},
        {"2 + .", "at 5: not a number"},
        {"1 + )", "at 5: unexpected ')'"},
        {"é + 1", "at 1: unexpected 'é'"},
        {"ü + é", "at 1: unexpected 'ü'"},
        {"1 + é", "at 5: unexpected 'é'"},
        {"xé", "at 2: expected an operator or the end"},
        {nested(99), ""},
        {nested(100), "at 101: too deeply nested"},
        {ones(32), ""},
        {ones(33), "too deeply nested (more than 32 values at once)"},
    };
    for (const auto& c : cases) {
        auto p = ex::compile(c.formula);
        if (c.message.empty()) {
            EXPECT_TRUE(p) << c.formula << ": " << p.error();
        } else {
            // Stops here if the formula compiled, because there would be no error to read below.
            ASSERT_FALSE(p) << c.formula;
            EXPECT_EQ(p.error(), c.message) << c.formula;
        }
    }
}

TEST(KelExpr, ABrokenFormulaSilencesTheModule) {
    Rig r("kel/Expr");
    r.input("x1") = 4.0f;
    r.tick();
    EXPECT_EQ(r.output("Out"), 2.0f); // the starting formula x1 * k1
    EXPECT_EQ(r.m->set_text("1 +"),
              "the formula doesn't work: at 4: a value is missing at the end");
    // The rejected text also displaces the working formula: the output drops to 0 instead of
    // staying at 2.
    r.tick();
    EXPECT_EQ(r.output("Out"), 0.0f);
    EXPECT_EQ(r.m->set_text("x1 - 1"), std::nullopt);
    r.tick();
    EXPECT_EQ(r.output("Out"), 3.0f);
}

TEST(KelExpr, RunSurvivesProgramsItDidNotCompile) {
    ex::Variables v{};
    const ex::Op add{ex::Op::Kind::infix, 8};
    const ex::Op push{ex::Op::Kind::constant, 0, 1.0f};
    // An operator with no operands on the stack, then 40 pushes where compile allows 32 values,
    // then an empty program: each must give 0.
    EXPECT_EQ(ex::run(std::vector<ex::Op>{add}, v), 0.0f);
    EXPECT_EQ(ex::run(std::vector<ex::Op>(40, push), v), 0.0f);
    EXPECT_EQ(ex::run({}, v), 0.0f);
}
