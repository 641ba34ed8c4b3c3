/*
 * Compares the drawn EQ screen with stored pictures, once for a new instance and once with four
 * bands over a noise spectrum. The rectangle 6, 20, 498, 230 is the screen area set in
 * Equaliser::panel() and has to match it.
 */
#include "eq_table.hpp"
#include "screen_pictures.hpp"

#include <random>

namespace eq_test {
namespace {

using namespace eq;

TEST(EqPictures, ANewEq) {
    Eq e;
    built_in_test::matches_golden(e.draw(), 6, 20, 498, 230, 1,
                                  "KelvaneModules/EQ/tests/goldens/new.png");
}

TEST(EqPictures, FourBandsOverNoise) {
    Eq e;
    e.band(0, low_cut, 60, 0, flat_q, 1);
    e.band(1, notch, 300, 0, 4);
    e.band(2, bell, 1000, 9, 1);
    e.band(3, high_shelf, 6000, -6, 0.7071f);
    // A fixed seed repeats the same noise on each run.
    std::minstd_rand random(1);
    std::uniform_real_distribution<float> noise(-1, 1);
    for (int i = 0; i < 8192; ++i)
        e.tick(noise(random));
    // Presses and releases on the point of the third band, which selects it: 50 is 1000 / 20 Hz,
    // and 9 dB lies 33.75 units above the zero line at 119.
    e.pointer(1, 6 + 498 * std::log(50.0f) / std::log(1000.0f), 119 - 9 * 90 / 24.0f);
    e.pointer(2, 0, 0);
    built_in_test::matches_golden(e.draw(), 6, 20, 498, 230, 1,
                                  "KelvaneModules/EQ/tests/goldens/bands.png");
}

} // namespace
} // namespace eq_test
