/*
 * Checks the Fft against a slow direct sum on noise, then its decibel scale on a pure tone and on
 * silence. Samples go from a SampleRing through load into the Fft, and transform then works in
 * place on what load left.
 */
#include "built_in/analysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>

namespace built_in {
namespace {

TEST(Fft, AgreesWithADirectTransform) {
    auto ring = std::make_unique<SampleRing>();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-5.0f, 5.0f);
    for (std::size_t i = 0; i < analysis_size + 123; ++i) // wrapped: oldest first matters
        ring->push(noise(random));

    Fft fft;
    fft.load(*ring);
    // The copy has to be taken between load and transform, because transform overwrites re.
    std::vector<double> block(fft.re.begin(), fft.re.end());
    fft.transform();

    const double w = 2.0 * std::numbers::pi / analysis_size;
    double largest = 0;
    for (std::size_t k : {0u, 1u, 17u, 1000u, 4095u, 4096u, 6000u, 8191u}) {
        std::complex<double> sum;
        // k * i is reduced modulo analysis_size before the angle is formed: whole turns add
        // nothing, and large angles lose precision.
        for (std::size_t i = 0; i < analysis_size; ++i)
            sum += block[i] * std::polar(1.0, -w * static_cast<double>(k * i % analysis_size));
        largest = std::max(largest, std::abs(sum));
        EXPECT_NEAR(fft.re[k], sum.real(), 0.02 + 2e-5 * std::abs(sum)) << k;
        EXPECT_NEAR(fft.im[k], sum.imag(), 0.02 + 2e-5 * std::abs(sum)) << k;
    }
    // Guards against a pass in which both transforms are nearly zero.
    EXPECT_GT(largest, 1.0);
}

TEST(Fft, ASineOfFiveReadsZeroDecibelsInItsBin) {
    auto ring = std::make_unique<SampleRing>();
    // A whole number of cycles fits the block, so the tone falls exactly on one bin.
    constexpr std::size_t bin = 300;
    for (std::size_t i = 0; i < analysis_size; ++i)
        ring->push(5.0f * static_cast<float>(std::sin(2.0 * std::numbers::pi * bin *
                                                      static_cast<double>(i) / analysis_size)));
    Fft fft;
    fft.load(*ring);
    fft.transform();
    EXPECT_NEAR(fft.bin_db(bin), 0.0f, 0.01f);
    EXPECT_LT(fft.bin_db(bin + 10), -100.0f);

    Fft silent;
    silent.load(SampleRing{});
    silent.transform();
    EXPECT_NEAR(silent.bin_db(5), -180.0f, 0.01f);
}

} // namespace
} // namespace built_in
