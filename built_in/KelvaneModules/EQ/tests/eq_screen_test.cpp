/*
 * Drives the EQ screen with pointer events and checks the knobs it turns, the drawing lists it
 * returns and its behaviour beside a running audio thread. Positions are panel units: the graph
 * spans x from 6 to 504 and y from 20 to 218, with 0 dB at 119 and 24 dB per 90 units, and the
 * edit strip lies below it. Selection is seen only through the badge in the drawing, so those
 * checks draw after each event. Knob numbers in the tables are 2 + 5 * band for the shape,
 * followed by frequency, gain, Q and slope.
 */
#include "eq_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace eq_test {
namespace {

using namespace eq;

// Logarithmic over three decades: 20 Hz falls at 6, 20 kHz at 504 and 1 kHz at about 288.
float x_of(float f) {
    return 6 + 498 * std::log(f / 20) / std::log(1000.0f);
}

constexpr std::uint32_t press = 1, release = 2, move = 3, wheel = 4, dbl = 5, leave = 6;

// For a move, z and w carry the distance travelled since the last event; for the wheel, w carries
// the scroll. answer is the expected return value, 1 when the screen used the event and 0 when it
// did not.
struct Ev {
    std::uint32_t kind;
    float x, y, z = 0, w = 0;
    std::uint32_t answer = 1;
    std::uint32_t button = 0;
};
using Knobs = std::vector<std::pair<std::uint32_t, float>>;
// The setup is applied through knobs, then the events run in order, and only the knobs listed in
// expect are checked.
struct Session {
    const char* name;
    Knobs setup;
    std::vector<Ev> events;
    Knobs expect;
};

const float at_1k = x_of(1000);
// A height inside the edit strip, which spans 219 to 250.
const float strip = 234;

TEST(EqScreenPointer, Sessions) {
    // Some numbers behind the table: x = 255 is the middle of the graph, 20 * sqrt(1000) = 632.5
    // Hz, and y = 74 is 45 units up, so 45 * 24 / 90 = 12 dB. A wheel step of 50 is a semitone for
    // frequency, 0.5 dB for gain and a quarter octave for Q. Drags follow the deltas and not the
    // position, so several moves pass 0, 0 as the place, and a press 3 units beside a point does
    // not make it jump. On a strip field, right and up add together: 30 and -30 count as 60.
    const Session sessions[] = {
        {"double click at the left edge adds a low cut",
         {},
         {{dbl, 6 + 498 * 0.02f, 100}},
         {{2, low_cut}, {3, 20 * std::pow(1000.0f, 0.02f)}, {4, 0}, {5, flat_q}}},
        {"double click in the middle adds a bell",
         {},
         {{dbl, 255, 74}},
         {{2, bell}, {3, 632.5f}, {4, 12}, {5, 1}}},
        {"double click near the right edge adds a high cut",
         {},
         {{dbl, 500, 50}},
         {{2, high_cut}, {4, 0}, {5, flat_q}}},
        {"the second band added takes the next number",
         {},
         {{dbl, 255, 74}, {dbl, 100, 119}},
         {{2, bell}, {7, bell}, {9, 0}}},
        {"double click on a point removes it, a new band keeps the old slope",
         {{2, low_cut}, {3, 1000}, {6, 2}},
         {{dbl, at_1k, 119}, {dbl, 255, 74}},
         {{2, bell}, {6, 2}, {4, 12}}},
        {"dragging a bell's point up by 45 adds 12 dB",
         {{2, bell}, {3, 1000}, {4, 0}},
         {{press, at_1k, 119}, {move, at_1k, 74, 0, -45}, {release, at_1k, 74}},
         {{4, 12}, {3, 1000}}},
        {"dragging a notch up by 60 doubles Q and leaves the gain",
         {{2, notch}, {3, 1000}, {4, 5}, {5, 1.5f}},
         {{press, at_1k, 119}, {move, at_1k, 59, 0, -60}},
         {{5, 3}, {4, 5}}},
        {"dragging sideways moves the frequency",
         {{2, bell}, {3, 1000}},
         {{press, at_1k + 3, 119},
          {move, 0, 0, 498 * std::log(2.0f) / std::log(1000.0f), 0},
          {release, 0, 0}},
         {{3, 2000}}},
        {"wheel over the strip's frequency, gain and Q fields",
         {{2, bell}, {3, 1000}, {4, 0}, {5, 1}},
         {{press, at_1k, 119},
          {release, at_1k, 119},
          {wheel, 240, strip, 0, 50},
          {wheel, 300, strip, 0, 50},
          {wheel, 350, strip, 0, 50}},
         {{3, 1059.46f}, {4, 0.5f}, {5, std::pow(2.0f, 0.25f)}}},
        {"wheel over a point turns its Q; over empty space nothing",
         {{2, bell}, {3, 1000}, {5, 1}},
         {{wheel, at_1k, 119, 0, 50}, {wheel, 100, 60, 0, 50, 0}},
         {{5, std::pow(2.0f, 0.25f)}}},
        {"double clicks on the fields of a low cut",
         {{2, low_cut}, {3, 1000}, {5, 3}, {4, 7}},
         {{press, at_1k, 119}, {dbl, 350, strip}, {dbl, 300, strip}, {dbl, 240, strip}},
         {{5, flat_q}, {4, 0}, {3, 1000}}},
        {"double click on the Q field of a bell",
         {{2, bell}, {3, 1000}, {4, 0}, {5, 3}},
         {{press, at_1k, 119}, {dbl, 350, strip}},
         {{5, 1}}},
        {"low cut and back turns Q 1 into 0.7071 and back",
         {{2, bell}, {3, 1000}, {4, 0}, {5, 1}},
         {{press, at_1k, 119}, {press, 117, strip}, {press, 42, strip}},
         {{2, bell}, {5, 1}}},
        {"low cut button on a bell with Q 1",
         {{2, bell}, {3, 1000}, {4, 0}, {5, 1}},
         {{press, at_1k, 119}, {press, 117, strip}},
         {{2, low_cut}, {5, flat_q}}},
        {"a Q of 2 stays through both changes",
         {{2, bell}, {3, 1000}, {4, 0}, {5, 2}},
         {{press, at_1k, 119}, {press, 142, strip}, {press, 42, strip}},
         {{2, bell}, {5, 2}}},
        {"slope buttons act on cuts only",
         {{2, bell}, {3, 1000}, {4, 0}, {7, low_cut}, {8, 5000}},
         {{press, at_1k, 119}, {press, 450, strip}, {press, x_of(5000), 119}, {press, 425, strip}},
         {{6, 0}, {11, 1}}},
        {"the remove button turns the band off",
         {{2, bell}, {3, 1000}},
         {{press, at_1k, 119}, {press, 490, strip}},
         {{2, off}}},
        {"dragging the gain field by 60 adds 10 dB, the Q field doubles",
         {{2, bell}, {3, 1000}, {4, 0}, {5, 1}},
         {{press, at_1k, 119},
          {release, at_1k, 119},
          {press, 300, strip},
          {move, 0, 0, 30, -30},
          {release, 0, 0},
          {press, 350, strip},
          {move, 0, 0, 60, 0}},
         {{4, 10}, {5, 2}}},
        {"other buttons, outside points and stray events are not used",
         {{2, bell}, {3, 1000}},
         {{press, at_1k, 119, 0, 0, 0, 1},
          {press, 2, 119, 0, 0, 0},
          {dbl, 600, 119, 0, 0, 0},
          {wheel, 255, 300, 0, 50, 0},
          {release, 0, 0, 0, 0, 0},
          {move, 100, 100, 1, 1, 0},
          {leave, 0, 0, 0, 0, 0}},
         {{2, bell}, {3, 1000}, {5, 1}}},
        {"a double click with all eight bands on adds nothing and is used",
         {{2, bell},
          {7, bell},
          {12, bell},
          {17, bell},
          {22, bell},
          {27, bell},
          {32, bell},
          {37, bell}},
         {{dbl, 480, 40}},
         {{3, 40}, {38, 16000}}},
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.name);
        // A fresh instance, so neither selection nor drag leaks from one session into the next.
        Eq e;
        for (auto [i, v] : s.setup)
            e.set(i, v);
        for (std::size_t k = 0; k < s.events.size(); ++k) {
            const Ev& ev = s.events[k];
            // EXPECT and not ASSERT, so later events and the knob checks still run after a wrong
            // answer.
            EXPECT_EQ(e.pointer(ev.kind, ev.x, ev.y, ev.z, ev.w, ev.button), ev.answer)
                << "event " << k;
        }
        // The tolerance grows with the value: about 0.2 around 1000 Hz, but only 0.0001 for an
        // expected 0.
        for (auto [i, v] : s.expect)
            EXPECT_NEAR(e.get(i), v, std::fabs(v) * 2e-4f + 1e-4f) << "knob " << i;
    }
}

// The badge of the strip names the selected band.
std::string selected(Eq& e) {
    const auto list = entries(e.draw());
    // The badge is recognised by its fixed place, so moving it in the drawing makes this return an
    // empty string even with a band selected.
    for (const Entry& en : list)
        if (en.kind == 3 && en.x() == 17 && en.y() == 234.5f)
            return en.text();
    // Empty means that no band is selected.
    return "";
}

TEST(EqScreenPointer, HitTestingPrefersTheSelectedThenTheNearestThenTheLower) {
    Eq e;
    // Adding 6 for the shift and taking away 6 for the graph's left edge cancel out; the formula
    // is the inverse of x_of.
    const float f2 = 20 * std::pow(1000.0f, (at_1k + 6 - 6) / 498); // 6 units right of 1 kHz
    e.band(0, bell, 1000, 0, 1);
    e.band(1, bell, f2, 0, 1);
    // Nothing is selected yet, so distance decides: 4 units to the first point and 2 to the
    // second.
    e.pointer(press, at_1k + 4, 119);
    EXPECT_EQ(selected(e), "2");
    // The first point is 3 units away and the second 9, yet the selected one wins while it is
    // within reach.
    e.pointer(press, at_1k - 3, 119); // nearer 1, but 2 is selected and within reach
    EXPECT_EQ(selected(e), "2");
    e.pointer(press, 100, 40); // empty space clears
    EXPECT_EQ(selected(e), "");
    // Clearing the selection first matters here, since otherwise the selected band would win
    // before the tie is looked at.
    e.pointer(press, at_1k + 3, 119); // equal distance: the lower band
    EXPECT_EQ(selected(e), "1");
    e.set(shape_knob(0), off); // turned off by its knob: no longer selected
    EXPECT_EQ(selected(e), "");
}

TEST(EqScreenDraw, ANewEqInvitesTheFirstBand) {
    Eq e;
    const auto list = entries(e.draw());
    const Entry* hint = find_text(list, "Double-click to add a band");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->x(), 255);
    EXPECT_EQ(hint->y(), 107);
    EXPECT_EQ(hint->size(), 8);
    // The clip is given as left, top, right and bottom edges, not as a width and height.
    EXPECT_EQ(hint->clip, (std::array<float, 4>{6, 20, 504, 218}));
    const Entry* strip_hint =
        find_text(list, "Click a point to edit its band  \u00b7  drag it to move it  \u00b7  "
                        "double-click it to take it away");
    ASSERT_NE(strip_hint, nullptr);
    EXPECT_EQ(strip_hint->clip, (std::array<float, 4>{6, 219, 504, 250}));
    ASSERT_NE(find_text(list, "+0"), nullptr);
    ASSERT_NE(find_text(list, "10k"), nullptr);
    // The total curve: 250 points, flat at 0 dB.
    const auto total = std::find_if(list.begin(), list.end(), [](const Entry& en) {
        // The total curve is told apart from other lines by its width of 1.6, the word at
        // payload[19].
        return en.kind == 2 && en.payload[19] == 1.6f;
    });
    ASSERT_NE(total, list.end());
    const auto points = total->points();
    ASSERT_EQ(points.size(), 250u);
    for (const auto& p : points)
        EXPECT_EQ(p[1], 119);
    // 250 points over 498 units put one at every second unit, with both edges included.
    EXPECT_EQ(points.front()[0], 6);
    EXPECT_EQ(points.back()[0], 504);
}

TEST(EqScreenDraw, CurvesShowTheScaledResponseAndPointsTheKnobs) {
    Eq e;
    e.band(0, bell, 1000, 12, 1);
    e.set(1, 50);
    const auto list = entries(e.draw());
    EXPECT_EQ(find_text(list, "Double-click to add a band"), nullptr);
    const auto curve = std::find_if(list.begin(), list.end(), [](const Entry& en) {
        // A single band's curve has width 1 and an opacity of 0.4.
        return en.kind == 2 && en.payload[19] == 1 && std::fabs(en.color()[3] - 0.4f) < 1e-6f;
    });
    ASSERT_NE(curve, list.end());
    // y grows downward, so the top of the curve is its smallest y.
    float peak = 1e9f;
    for (const auto& p : curve->points())
        peak = std::min(peak, p[1]);
    // Scale at 50 % halves the 12 dB bell to 6 dB: 119 - 22.5 = 96.5.
    EXPECT_NEAR(peak, 119 - 6 * 90 / 24.0f, 0.1f); // +6 dB
    const auto dot = std::find_if(list.begin(), list.end(), [](const Entry& en) {
        // A band's point is a filled outline of 16 corners at full opacity.
        return en.kind == 1 && en.points().size() == 16 && en.color()[3] == 1;
    });
    ASSERT_NE(dot, list.end());
    // The first corner lies 6.5 units right of the centre. The height is that of the unscaled 12
    // dB, 119 - 45 = 74, because the point shows the knob and not the scaled curve.
    EXPECT_NEAR(dot->points()[0][0], at_1k + 6.5f, 1e-3f);
    EXPECT_NEAR(dot->points()[0][1], 119 - 12 * 90 / 24.0f, 1e-3f); // +12 dB
}

TEST(EqScreenDraw, TheInfoLineAndTheStripOfABand) {
    Eq e;
    e.band(0, low_cut, 1000, 0, flat_q, 1);
    e.pointer(move, at_1k, 119);
    auto list = entries(e.draw());
    ASSERT_NE(find_text(list, "1  Low Cut  1.00 kHz  Q 0.71"), nullptr);
    e.band(0, bell, 12500, -3.25f, 2);
    // The pointer has to sit on the point for the info line to appear: -3.25 dB is 12.19 units
    // below the zero line.
    e.pointer(move, x_of(12500), 119 + 3.25f * 90 / 24);
    list = entries(e.draw());
    ASSERT_NE(find_text(list, "1  Bell  12.5 kHz  -3.2 dB  Q 2.00"), nullptr);
    // Leaving ends the hover, so the next info line can only come from the press, which starts a
    // drag.
    e.pointer(leave, 0, 0);
    e.band(0, low_cut, 440, 0, flat_q, 1);
    e.pointer(press, x_of(440), 119);
    list = entries(e.draw());
    EXPECT_NE(find_text(list, "1  Low Cut  440 Hz  Q 0.71"), nullptr); // the dragged band
    ASSERT_NE(find_text(list, "FREQ"), nullptr);
    ASSERT_NE(find_text(list, "440 Hz"), nullptr);
    // The Low Cut button (the fourth) is lit, and the 24 dB slope among the slopes.
    const auto lit = [&](float x0) {
        return std::any_of(list.begin(), list.end(), [&](const Entry& en) {
            return en.kind == 1 && en.points().size() == 4 && en.points()[0][0] == x0 &&
                   en.points()[0][1] == 223 && std::fabs(en.color()[3] - 0.3f) < 1e-6f;
        });
    };
    // Shape buttons start at 30 and lie 25 apart, so the fourth is at 105. The slope buttons start
    // at 390, with the next at 414.
    EXPECT_TRUE(lit(105));
    EXPECT_FALSE(lit(30));
    EXPECT_TRUE(lit(414));
    EXPECT_FALSE(lit(390));
}

TEST(EqScreenThreads, TickBesideDrawAndPointer) {
    // Runs under ThreadSanitizer too: the knob cells and the ring cross threads.
    Eq e;
    // One band is on from the start, so the audio thread has a filter to run while its knobs
    // change.
    e.band(0, bell, 1000, 6, 1);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 100000; ++i)
            e.tick(std::sin(static_cast<float>(i) * 0.1f));
        done = true;
    });
    int n = 0;
    while (!done) {
        // The clicks sweep x from 100 to 399, adding bands and removing those they hit while audio
        // runs.
        e.pointer(dbl, 100.0f + static_cast<float>(n % 300), 100);
        e.pointer(move, 200, 100);
        // These checks must not leave the function early: destroying a thread that has not been
        // joined ends the program.
        EXPECT_FALSE(e.draw().empty());
        EXPECT_FALSE(std::isnan(e.get(3)));
        ++n;
    }
    // The thread uses e by reference, so it has to finish before e is destroyed.
    audio.join();
}

} // namespace
} // namespace eq_test
