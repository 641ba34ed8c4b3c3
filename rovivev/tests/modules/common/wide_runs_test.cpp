#include "modules/common/wide_runs.hpp"

#include "modules/common/exp2.hpp"
#include "modules/common/sine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace common = rovivev::modules::common;

namespace {

struct Runs {
    const char* name;
    void (*runs)(const double*, double*, std::size_t);
    double (*one)(double);
    double reach;
};

const Runs runs[] = {
    {"sines", common::sines_of_turns, common::sine_of_turns, common::turns_reach},
    {"cosines", common::cosines_of_turns, common::cosine_of_turns, common::turns_reach},
    {"exp2", common::exp2s, common::exp2, common::exp2_reach},
};

} // namespace

TEST(WideRuns, GiveTheBitsOfOneAtATime) {
    // Runs of every length from one to a block and a bit, with values at the folds,
    // the signed zeros, and now and then one beyond the reach or not a number.
    std::mt19937_64 random(59);
    for (const Runs& r : runs) {
        SCOPED_TRACE(r.name);
        std::uniform_real_distribution<double> near(-9.0, 9.0), far(-r.reach, r.reach);
        for (std::size_t n = 1; n <= 67; ++n) {
            std::vector<double> x(n), got(n), want(n);
            for (std::size_t i = 0; i < n; ++i)
                x[i] = i % 5 == 0 ? far(random) : near(random);
            const double odd[] = {0.25, -0.0, 0.5, -0.75, 0.0, r.reach,
                                  std::nextafter(r.reach, 1e300), -1e300,
                                  std::numeric_limits<double>::quiet_NaN()};
            x[n / 2] = odd[n % std::size(odd)];
            for (std::size_t i = 0; i < n; ++i)
                want[i] = r.one(x[i]);
            r.runs(x.data(), got.data(), n);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), n * sizeof(double)), 0) << n;
        }
    }
}
