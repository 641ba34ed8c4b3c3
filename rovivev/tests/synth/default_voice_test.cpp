#include "synth/default_voice.hpp"
#include "synth/patches.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovivev;
using namespace rovivev::testkit;

namespace {

constexpr float rate = 48000.0f;

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The lag of the strongest normalised autocorrelation between `lo` and `hi`.
std::size_t period(const std::vector<float>& x, std::size_t from, std::size_t length,
                   std::size_t lo, std::size_t hi) {
    std::size_t best = 0;
    double best_score = -1.0;
    for (std::size_t lag = lo; lag <= hi; ++lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = from; i < from + length; ++i) {
            xy += static_cast<double>(x[i]) * x[i + lag];
            xx += static_cast<double>(x[i]) * x[i];
            yy += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        double score = xy / std::sqrt(xx * yy + 1e-30);
        if (score > best_score) {
            best_score = score;
            best = lag;
        }
    }
    return best;
}

} // namespace

TEST(DefaultVoice, PlaysAPitchedEnvelopedToneAndFallsSilentAfterRelease) {
    auto made = Synth::build(default_voice(), 32, 256, rate);
    ASSERT_TRUE(made);
    Synth& s = *made;
    EXPECT_TRUE(s.warnings.empty()) << s.warnings.front();
    s.set_morph(0, 0.5f); // the plug-in's start positions of macros 1 and 2
    s.set_morph(1, 0.3f);

    // A3 held for about half a second, then four seconds of release.
    const std::size_t held = 93 * 256, total = held + 4 * 48000;
    std::vector<float> left;
    Outputs o(256);
    s.start(57, std::nullopt, 0, 0.8f);
    for (std::size_t done = 0; done < total; done += 256) {
        if (done == held)
            s.release(NoteRef::by_key(57), std::nullopt, 0.0f);
        o.render(s, 256);
        left.insert(left.end(), o.channels[0].begin(), o.channels[0].end());
    }

    // The attack rises, the note sounds, the release dies away.
    const double onset = rms(left, 0, 48);
    const double body = rms(left, 4800, 9600);
    EXPECT_GT(body, 0.01);
    EXPECT_LT(onset, body);
    EXPECT_LT(rms(left, held + 4800, held + 9600), body);
    float tail = 0.0f;
    for (std::size_t i = total - 24000; i < total; ++i)
        tail = std::max(tail, std::fabs(left[i]));
    EXPECT_LT(tail, 1e-4f);

    // The sub-oscillator an octave down sets the period: 110 Hz.
    const std::size_t p = period(left, 12000, 4096, 200, 700);
    EXPECT_NEAR(static_cast<double>(p), rate / 110.0, 0.02 * rate / 110.0);
}
