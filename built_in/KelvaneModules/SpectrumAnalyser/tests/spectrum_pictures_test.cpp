/*
 * Plays two scenes through the module's function table and compares each drawing with a stored
 * picture. Both tests draw once before they change the input, so the picture also depends on the
 * curve which that first draw left behind.
 */
#include "SpectrumAnalyser/spectrum.hpp"
#include "screen_pictures.hpp"

#include <cmath>
#include <numbers>
#include <random>

namespace spectrum_test {
namespace {

std::vector<float> drawn(kelvane_built_in_table& t, void* p) {
    std::uint32_t n = 0;
    const float* list = t.draw(p, &n);
    return std::vector<float>(list, list + n);
}

// A sine of amplitude 5 at 586 Hz over quiet noise.
void play(kelvane_built_in_table& t, void* p, float sine, int samples) {
    // The fixed seed repeats the same noise, so a picture can be compared between runs.
    std::minstd_rand random(2);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int i = 0; i < samples; ++i) {
        // 100 cycles in 8192 samples stay at bin 100 whatever the rate; at 32 kHz that is 390.625
        // Hz.
        const float x =
            sine * std::sin(2 * std::numbers::pi_v<float> * 100 * static_cast<float>(i) / 8192) +
            noise(random);
        const float in[2] = {x, x};
        float out[2];
        t.tick(p, in, out);
    }
}

TEST(SpectrumPictures, HoldAndReadout) {
    kelvane_built_in_table t{};
    spectrum::kelvane_built_in(t);
    void* p = t.new_instance(48000);
    t.set_param(p, 4, 1);
    play(t, p, 5, 8192);
    t.draw(p, nullptr);
    // This sine is 14 dB quieter. With the default smoothing the curve falls only to about 0.3 ×
    // -14 = -4.2 dB and the peaks to -0.35, so the two traces part.
    play(t, p, 1, 8192);
    t.pointer(p, 3, 0, 0, 150, 80, 0, 0);
    built_in_test::matches_golden(drawn(t, p), 8, 22, 239, 132, 2,
                                  "KelvaneModules/SpectrumAnalyser/tests/goldens/hold.png");
    t.free_instance(p);
}

TEST(SpectrumPictures, LinearAndFrozen) {
    kelvane_built_in_table t{};
    spectrum::kelvane_built_in(t);
    void* p = t.new_instance(32000);
    t.set_param(p, 3, 1);
    t.set_param(p, 1, -60);
    play(t, p, 3, 8192);
    // Has to come before the press: a frozen screen does not analyse, so the curves would still
    // hold their starting values.
    t.draw(p, nullptr);
    t.pointer(p, 1, 0, 0, 100, 100, 0, 0);
    play(t, p, 0, 8192); // not shown: frozen
    built_in_test::matches_golden(drawn(t, p), 8, 22, 239, 132, 2,
                                  "KelvaneModules/SpectrumAnalyser/tests/goldens/frozen.png");
    t.free_instance(p);
}

} // namespace
} // namespace spectrum_test
