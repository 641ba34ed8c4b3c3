/*
 * Tests the module through its function table, as a host would use it: sound, lights, knobs,
 * screen and threads. Analyser owns one instance, feeds it sines or silence and turns the drawing
 * list into entries, in which the tests look up texts and line widths. Every draw of a screen that
 * is not frozen also advances the smoothing and the peaks by one step, so the number and order of
 * draw and readout calls are part of what the tests expect.
 */
#include "../../EQ/tests/eq_table.hpp" // the drawing-list reader
#include "SpectrumAnalyser/spectrum.hpp"

#include <kel_testing/alloc_trap.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

namespace spectrum_test {
namespace {

using eq_test::entries;
using eq_test::Entry;

// Ties one instance to the object's lifetime. Copying is deleted because two copies would free the
// same instance.
class Analyser {
public:
    explicit Analyser(float rate = 48000) : rate_(rate) {
        // Fills the table, so it must run before any call through t.
        spectrum::kelvane_built_in(t);
        p = t.new_instance(rate);
    }
    ~Analyser() { t.free_instance(p); }
    Analyser(const Analyser&) = delete;
    Analyser& operator=(const Analyser&) = delete;

    std::array<float, 2> tick(float l, float r) {
        const float in[2] = {l, r};
        std::array<float, 2> out{};
        t.tick(p, in, out.data());
        return out;
    }
    // `n` samples of a sine of amplitude `a` on both inputs at bin `bin`.
    void sine(float a, double bin, std::size_t n = 8192) {
        const double w = 2 * std::numbers::pi * bin / 8192;
        for (std::size_t i = 0; i < n; ++i, ++phase_) {
            const auto x = static_cast<float>(a * std::sin(w * static_cast<double>(phase_)));
            tick(x, x);
        }
    }
    void silence(std::size_t n = 8192) {
        for (std::size_t i = 0; i < n; ++i)
            tick(0, 0);
    }
    std::vector<Entry> draw() {
        std::uint32_t n = 0;
        const float* list = t.draw(p, &n);
        return list ? entries(std::vector<float>(list, list + n)) : std::vector<Entry>();
    }
    // The readout at the pointer over frequency `f` (log axis).
    std::string readout(float f, float nyquist = 20000) {
        const float x = 8 + 239 * std::log(f / 20) / std::log(nyquist / 20);
        t.pointer(p, 3, 0, 0, x, 100, 0, 0);
        for (const Entry& e : draw())
            if (e.kind == 3 && e.y() == 30)
                return e.text();
        return "";
    }
    float rate() const { return rate_; }

    kelvane_built_in_table t{};
    void* p = nullptr;

private:
    float rate_;
    std::size_t phase_ = 0;
};

// A whole bin number puts the sine at the bin's centre, where bin_db() reads 0 for an amplitude of
// 5.
constexpr double bin = 100; // 585.9375 Hz at 48 kHz
constexpr float bin_hz = 100 * 48000.0f / 8192;

std::vector<std::string> texts(const std::vector<Entry>& list) {
    std::vector<std::string> out;
    for (const Entry& e : list)
        if (e.kind == 3)
            out.push_back(e.text());
    return out;
}

// Tells the lines apart by their width: the screen draws the curve at 1.2, the peaks at 0.8 and
// the grid at 0.6. The result points into list, so the list must outlive it; on a temporary list
// it may only be compared with null.
const Entry* line_of_width(const std::vector<Entry>& list, float width) {
    for (const Entry& e : list)
        if (e.kind == 2 && e.payload[19] == width)
            return &e;
    return nullptr;
}

TEST(SpectrumSound, PassesThroughAndFeedsLeftToAnOpenRight) {
    Analyser a;
    EXPECT_EQ(a.tick(1.25f, -3), (std::array<float, 2>{1.25f, -3}));
    const std::uint8_t left_only[2] = {1, 0};
    a.t.connected(a.p, left_only, 2);
    EXPECT_EQ(a.tick(1.25f, -3), (std::array<float, 2>{1.25f, 1.25f}));
    a.t.connected(a.p, left_only, 1); // beyond the count: not connected
    EXPECT_EQ(a.tick(2, 7)[1], 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(a.tick(nan, 0)[0])); // passed as it is
}

TEST(SpectrumLights, LevelAndClip) {
    struct Case {
        float in;
        std::size_t later; // silent samples after it
        float level, clip;
    };
    // An input of 5 is exactly 0 dB: full level, no clip. 0.05 is -40 dB, so the level is 8 / 48,
    // and 0.001 lies below -48 dB and clamps to 0.
    const Case cases[] = {
        {5, 0, 1, 0},
        {5.5f, 0, 1, 1},
        {5, 4800, (-6.0206f + 48) / 48, 0}, // halves every 0.1 s
        {0.05f, 0, (-40 + 48) / 48.0f, 0},
        {0.001f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Analyser a;
        // The right input is half as loud and inverted, so the larger magnitude, the left one,
        // must set the level.
        a.tick(c.in, -c.in / 2);
        a.silence(c.later);
        // The third slot is a sentinel: lights() may write only the two values it reports.
        std::array<float, 3> out{9, 9, 9};
        EXPECT_EQ(a.t.lights(a.p, out.data(), 3), 2u);
        EXPECT_NEAR(out[0], c.level, 1e-3f) << c.in;
        EXPECT_EQ(out[1], c.clip) << c.in;
        EXPECT_EQ(out[2], 9);
        std::array<float, 1> one{9};
        EXPECT_EQ(a.t.lights(a.p, one.data(), 1), 2u);
        EXPECT_EQ(one[0], 0); // no room for both
    }
}

TEST(SpectrumKnobs, ValuesOutsideTheRangesAreKeptIn) {
    // Kept values are what the host set; the screen reads the clamped ones.
    struct Case {
        float floor;
        std::vector<std::string> levels;
    };
    // The grid has lines strictly above the floor, so -24 yields only 0 and -12. A floor of -1e30
    // is finite and clamps to -120, while 0 clamps to -24.
    const Case cases[] = {
        {-24, {"0", "-12"}},
        {-120, {"0", "-12", "-24", "-36", "-48", "-60", "-72", "-84", "-96", "-108"}},
        {-1e30f, {"0", "-12", "-24", "-36", "-48", "-60", "-72", "-84", "-96", "-108"}},
        {-std::numeric_limits<float>::infinity(),
         {"0", "-12", "-24", "-36", "-48", "-60", "-72", "-84"}}, // ignored: the default -96
        {0, {"0", "-12"}},
    };
    for (const Case& c : cases) {
        Analyser a;
        a.t.set_param(a.p, 1, c.floor);
        // The table gives back the value as it was set, even where the module clamped or ignored
        // it.
        EXPECT_EQ(a.t.get_param(a.p, 1), c.floor);
        std::vector<std::string> seen;
        for (const Entry& e : a.draw())
            if (e.kind == 3 && e.x() == 11)
                seen.push_back(e.text());
        EXPECT_EQ(seen, c.levels) << c.floor;
    }
    Analyser a;
    EXPECT_EQ(a.t.screen_knobs(a.p), 0u);
    EXPECT_EQ(a.t.get_param(a.p, 2), 0.7f);
    EXPECT_EQ(a.t.get_param(a.p, 5), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both NaNs must leave the defaults in place, or the next readout would not be near 0 dB.
    a.t.set_param(a.p, 0, nan);
    a.t.set_param(a.p, 2, nan);
    a.sine(5, bin);
    a.draw();
    // The minus sign comes from rounding a value just below zero.
    EXPECT_EQ(a.readout(bin_hz), "586 Hz  -0 dB");
    a.t.set_param(a.p, 0, 500); // at most +24
    a.sine(5, bin);
    EXPECT_EQ(a.readout(bin_hz), "586 Hz  24 dB");
}

TEST(SpectrumScreen, ASineOfFiveReadsZeroAndGainMovesIt) {
    Analyser a;
    a.sine(5, bin);
    EXPECT_EQ(a.readout(bin_hz), "586 Hz  -0 dB");
    a.t.set_param(a.p, 0, 6);
    a.sine(5, bin);
    EXPECT_EQ(a.readout(bin_hz), "586 Hz  6 dB");
    const auto list = a.draw();
    const Entry* spectrum = line_of_width(list, 1.2f);
    ASSERT_NE(spectrum, nullptr);
    // One point for each of the 240 columns.
    ASSERT_EQ(spectrum->points().size(), 240u);
    // y grows downwards, so the smallest y is the loudest point. Near 586 Hz a column spans about
    // three bins, so one column holds the peak bin at its full height.
    float highest = 1e9f;
    for (const auto& p : spectrum->points())
        highest = std::min(highest, p[1]);
    EXPECT_NEAR(highest, 22, 0.1f); // +6 dB is the top
}

TEST(SpectrumScreen, SmoothingRisesAtOnceAndFallsAtItsPace) {
    struct Case {
        float smooth;
        const char* after_silence;
    };
    // One draw follows the silence, so the reading is (1 - smooth) × -180: 0.05 × -180 = -9 and
    // 0.5 × -180 = -90.
    for (const Case c :
         {Case{0, "586 Hz  -180 dB"}, Case{0.95f, "586 Hz  -9 dB"}, Case{0.5f, "586 Hz  -90 dB"}}) {
        Analyser a;
        a.t.set_param(a.p, 2, c.smooth);
        a.sine(5, bin);
        EXPECT_EQ(a.readout(bin_hz), "586 Hz  -0 dB") << c.smooth;
        a.silence();
        EXPECT_EQ(a.readout(bin_hz), c.after_silence) << c.smooth;
    }
}

TEST(SpectrumScreen, HoldKeepsPeaksThatSinkPerDraw) {
    Analyser a;
    a.t.set_param(a.p, 4, 1);
    // Without smoothing the curve drops to -180 dB in one draw, so only the hold keeps the peaks
    // up.
    a.t.set_param(a.p, 2, 0);
    a.sine(5, bin);
    auto list = a.draw();
    ASSERT_NE(line_of_width(list, 0.8f), nullptr);
    a.silence();
    // Nine draws here and one below make ten steps of 0.35 dB, which puts the highest peak at 22 +
    // 132 × 9.5 / 102 = 34.29.
    for (int i = 0; i < 9; ++i)
        a.draw();
    list = a.draw();
    const Entry* peaks = line_of_width(list, 0.8f);
    ASSERT_NE(peaks, nullptr);
    EXPECT_NEAR(peaks->color()[3], 0.85f, 1e-6f);
    float highest = 1e9f;
    for (const auto& p : peaks->points())
        highest = std::min(highest, p[1]);
    EXPECT_NEAR(highest, 22 + 132 * (6 + 3.5f) / 102, 0.05f); // 10 draws: -3.5 dB

    a.t.set_param(a.p, 4, 0);
    // This draw is needed for more than the check: with hold off it copies the curve into the
    // peaks, which the comparison below relies on.
    EXPECT_EQ(line_of_width(a.draw(), 0.8f), nullptr);
    a.t.set_param(a.p, 4, 1); // starts again from the curve
    list = a.draw();
    peaks = line_of_width(list, 0.8f);
    ASSERT_NE(peaks, nullptr);
    EXPECT_EQ(peaks->points(), line_of_width(list, 1.2f)->points());
}

TEST(SpectrumScreen, PressesFreezeAndThaw) {
    Analyser a;
    a.sine(5, bin);
    a.draw();
    struct Case {
        float x, y;
        std::uint32_t button, used;
        bool frozen;
    };
    // The cases run in order on one instance, so each starts from the freeze state the last one
    // left. The first three must not toggle it: one has another button, two lie outside the
    // screen. The fourth freezes, the fifth changes nothing, and the sixth thaws from the very
    // corner, since the edges count as inside.
    const Case cases[] = {
        {100, 100, 1, 0, false}, {5, 100, 0, 0, false}, {100, 160, 0, 0, false},
        {100, 100, 0, 1, true},  {8, 22, 1, 0, true},   {247, 154, 0, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.t.pointer(a.p, 1, c.button, 0, c.x, c.y, 0, 0), c.used) << c.x;
        const auto before = a.draw();
        const auto words = texts(before);
        EXPECT_EQ(std::count(words.begin(), words.end(), "FROZEN"), c.frozen ? 1 : 0) << c.x;
        // Silence replaces the ring between the two draws, so the curves can be equal only if the
        // screen is frozen.
        a.silence();
        const auto after = a.draw();
        ASSERT_NE(line_of_width(before, 1.2f), nullptr);
        ASSERT_NE(line_of_width(after, 1.2f), nullptr);
        EXPECT_EQ(line_of_width(before, 1.2f)->points() == line_of_width(after, 1.2f)->points(),
                  c.frozen)
            << c.x;
        // Puts the sine back in the ring, so that the next case again has a curve that silence can
        // change.
        a.sine(5, bin);
    }
    a.t.pointer(a.p, 1, 0, 0, 100, 100, 0, 0);
    a.t.reset(a.p); // changes nothing
    const auto words = texts(a.draw());
    EXPECT_EQ(std::count(words.begin(), words.end(), "FROZEN"), 1);
}

TEST(SpectrumScreen, AxesAndReadoutFollowTheRate) {
    struct Case {
        float rate, scale;
        std::vector<std::string> marks;
        float last_x; // where the last mark's line is
    };
    // The axis ends at half the rate but at most at 20 kHz. At 96 kHz the 15k mark is therefore at
    // 15 / 20 of the width, and at 32 kHz, where the axis ends at 16 kHz, at 15 / 16.
    const Case cases[] = {
        {48000, 0, {"100", "1k", "10k"}, 8 + 239 * std::log(500.0f) / std::log(1000.0f)},
        {96000, 1, {"5k", "10k", "15k"}, 8 + 239 * 0.75f},
        {32000, 1, {"5k", "10k", "15k"}, 8 + 239 * 15.0f / 16},
    };
    for (const Case& c : cases) {
        Analyser a(c.rate);
        a.t.set_param(a.p, 3, c.scale);
        const auto list = a.draw();
        std::vector<std::string> marks;
        const Entry* last = nullptr;
        for (const Entry& e : list) {
            // FROZEN is drawn at the same height as the frequency marks, so it is left out by its
            // text.
            if (e.kind == 3 && e.y() == 149 && e.text() != "FROZEN")
                marks.push_back(e.text());
            // Mark lines and level lines share the width 0.6, but only the mark lines start at the
            // top edge, 22. The last match is the highest mark.
            if (e.kind == 2 && e.payload[19] == 0.6f && e.points()[0][1] == 22)
                last = &e;
        }
        EXPECT_EQ(marks, c.marks) << c.rate;
        ASSERT_NE(last, nullptr);
        EXPECT_NEAR(last->points()[0][0], c.last_x, 1e-3f) << c.rate;
    }
    Analyser a(96000);
    // x = 8 and x = 247 are the two ends of the axis and both still count as inside. With nothing
    // played, the curve reads -180 dB there.
    a.t.pointer(a.p, 3, 0, 0, 8, 100, 0, 0);
    auto words = texts(a.draw());
    EXPECT_NE(std::find(words.begin(), words.end(), "20 Hz  -180 dB"), words.end());
    a.t.pointer(a.p, 3, 0, 0, 247, 100, 0, 0);
    words = texts(a.draw());
    EXPECT_NE(std::find(words.begin(), words.end(), "20.00 kHz  -180 dB"), words.end());
    // This event ends the hover. The level labels carry no unit, so a text with " dB" could only
    // be the readout.
    a.t.pointer(a.p, 6, 0, 0, 0, 0, 0, 0);
    words = texts(a.draw());
    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                            [](const std::string& w) { return w.find(" dB") != w.npos; }),
              0);
}

// Covers tick, lights and set_param. The instance is made before the trap starts, and draw stays
// outside it because it builds vectors of points.
TEST(SpectrumSound, AudioPathStaysOffTheHeap) {
    Analyser a;
    float sum = 0;
    EXPECT_NO_HEAP({
        for (int i = 0; i < 1000; ++i)
            sum += a.tick(std::sin(static_cast<float>(i)), 0.5f)[1];
        float lights[2];
        a.t.lights(a.p, lights, 2);
        a.t.set_param(a.p, 0, 3);
    });
    EXPECT_TRUE(std::isfinite(sum));
}

// The second thread only ticks, while this one turns a knob, moves the pointer and draws.
TEST(SpectrumThreads, TickBesideDrawAndPointer) {
    // Runs under ThreadSanitizer too: the ring and the knobs cross threads.
    Analyser a;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        a.sine(3, 40, 60000);
        done = true;
    });
    while (!done) {
        a.t.set_param(a.p, 2, 0.3f);
        a.t.pointer(a.p, 3, 0, 0, 100, 100, 0, 0);
        // A failed EXPECT carries on, so join() is still reached. Leaving the test early with the
        // thread unjoined would terminate the program.
        EXPECT_FALSE(a.draw().empty());
    }
    audio.join();
}

} // namespace
} // namespace spectrum_test
