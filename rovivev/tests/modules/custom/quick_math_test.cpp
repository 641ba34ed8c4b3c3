#include "modules/custom/quick_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace quick = rovivev::modules::custom::quick;

namespace {

struct Range {
    const char* name;
    std::function<float(float)> quick;
    double (*exact)(double);
    float from, to;
    bool relative; // error relative to the exact value, else absolute
    double limit;
};

// The largest error over `steps` evenly spaced arguments of the range.
double worst_error(const Range& r, int steps) {
    double worst = 0.0;
    for (int i = 0; i <= steps; ++i) {
        float x = r.from + (r.to - r.from) * static_cast<float>(i) / static_cast<float>(steps);
        double exact = r.exact(static_cast<double>(x));
        double error = std::fabs(static_cast<double>(r.quick(x)) - exact);
        if (r.relative && exact != 0.0)
            error /= std::fabs(exact);
        worst = std::max(worst, error);
    }
    return worst;
}

} // namespace

// Within a few float roundings of the exact functions where the starter kinds
// use them: tanh near 0 and far out, and sines over whole and negative
// cycles and beyond the reduction's limit.
TEST(QuickMath, CloseToTheExactFunctions) {
    const auto quick_sin = [](float x) { return quick::sin(x); };
    const Range ranges[] = {
        {"tanh, near 0", quick::tanh, std::tanh, -0.7f, 0.7f, false, 1.5e-7},
        {"tanh, wide", quick::tanh, std::tanh, -60.0f, 60.0f, false, 1.5e-7},
        {"sin, one cycle", quick_sin, std::sin, 0.0f, 6.2831853f, false, 1.5e-7},
        {"sin, negative", quick_sin, std::sin, -6.2831853f, 0.0f, false, 1.5e-7},
        {"sin, far out", quick_sin, std::sin, 8000.0f, 9000.0f, false, 1e-3},
    };
    for (const Range& r : ranges)
        EXPECT_LE(worst_error(r, 200000), r.limit) << r.name;
}

TEST(QuickMath, SpecialArguments) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(quick::tanh(nan)));
    EXPECT_TRUE(std::isnan(quick::sin(nan)));
    EXPECT_TRUE(std::isnan(quick::sin(-inf)));
    EXPECT_EQ(quick::tanh(inf), 1.0f);
    EXPECT_EQ(quick::tanh(-inf), -1.0f);
    EXPECT_EQ(quick::tanh(100.0f), 1.0f);
    EXPECT_TRUE(std::signbit(quick::tanh(-0.0f)));
    EXPECT_EQ(quick::sin(0.0f), 0.0f);
}

// The sine of four lanes at once gives each lane the bits of the sine of one.
TEST(QuickMath, SineInLanesIsTheSineOfEachLane) {
    namespace lanes = rovivev::modules::lanes;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> xs = {0.0f,     -0.0f, 1e-30f, -1e-30f, 8191.9f, 8192.0f,
                             -9000.0f, 1e9f,  inf,    -inf,    nan,     3.0e38f};
    for (int i = 0; i <= 40000; ++i)
        xs.push_back(-7.0f + 14.0f * static_cast<float>(i) / 40000.0f);
    while (xs.size() % lanes::width != 0)
        xs.push_back(0.5f);
    for (std::size_t i = 0; i < xs.size(); i += lanes::width) {
        const lanes::F x{xs[i], xs[i + 1], xs[i + 2], xs[i + 3]};
        const lanes::F y = quick::sin(x);
        for (std::size_t l = 0; l < lanes::width; ++l) {
            const float one = quick::sin(xs[i + l]);
            EXPECT_EQ(std::memcmp(&y[l], &one, sizeof one), 0) << "sin(" << xs[i + l] << ")";
        }
    }
}
