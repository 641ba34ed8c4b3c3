/*
 * Rebuilds the three shipped keyboard layouts from arithmetic rules and checks that the JSON texts
 * in LAYOUTS parse to the same definitions. Each builder starts from a shared base definition,
 * sets what is special to its layout and appends keys in a fixed order. That order matters,
 * because the first test compares keys by index. The second test pins a few literal values of the
 * builders' own results, without reading the JSON.
 */
#include "keyboards/layouts.hpp"

#include "keyboards/definition.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using keyboards::Key;
using keyboards::KeyboardDef;
using keyboards::Rect;

// The layouts as their rules describe them, built here independently of the texts.

std::string note_name(int n) {
    // Note 60 gives index 0 and 60 / 12 - 1 = 4, so "C4"; note 87 gives "D#6". A negative n would
    // index before the table.
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[n % 12] + std::to_string(n / 12 - 1);
}

// Fields not set here or by the calling builder keep KeyboardDef's defaults, so the
// whole-definition comparison covers those too.
KeyboardDef base(const char* name, float w, float h, float vmin) {
    KeyboardDef d;
    d.format = "kelvane-keyboard";
    d.name = name;
    d.size = {w, h};
    d.velocity.mode = keyboards::Velocity::Position{vmin, 1.0f};
    return d;
}

Key rect_key(float x, float y, float w, float h, const char* color) {
    Key k;
    k.shape = Rect{x, y, w, h};
    k.color = color;
    return k;
}

KeyboardDef piano() {
    KeyboardDef d = base("Piano", 660, 190, 0.35f);
    const auto white = [](int n) {
        const int s = n % 12;
        return s == 0 || s == 2 || s == 4 || s == 5 || s == 7 || s == 9 || s == 11;
    };
    // Counts white keys only, so black notes leave no gap: the 22 white keys from 36 to 72 fill 22
    // * 30 = 660, the full width.
    int i = 0;
    for (int n = 36; n <= 72; ++n) {
        if (!white(n))
            continue;
        Key k = rect_key(30.0f * i++, 40, 30, 150, "#d6d6d6");
        k.note = static_cast<std::uint8_t>(n);
        if (n % 12 == 0)
            k.label = note_name(n);
        d.keys.push_back(k);
    }
    // A second pass puts the 15 black keys after all the white ones, at indices 22 to 36. 37 and
    // 70 are the lowest and highest black notes between 36 and 72.
    for (int n = 37; n <= 70; ++n) {
        if (white(n))
            continue;
        int below = 0;
        for (int m = 36; m < n; ++m)
            below += white(m);
        // Centres an 18-wide key on the boundary after the white keys below it: note 42 has four
        // below, so x = 120 - 9 = 111 and its middle is 120.
        Key k = rect_key(30.0f * below - 9, 40, 18, 95, "#1b1b1b");
        k.note = static_cast<std::uint8_t>(n);
        d.keys.push_back(k);
    }
    Key down = rect_key(0, 0, 60, 30, "#2c2c2c");
    down.action = keyboards::Action::octave_down;
    down.label = "Oct -";
    Key up = rect_key(64, 0, 60, 30, "#2c2c2c");
    up.action = keyboards::Action::octave_up;
    up.label = "Oct +";
    Key sustain = rect_key(560, 0, 100, 30, "#2c2c2c");
    sustain.cc = 64;
    sustain.label = "Sustain";
    d.keys.insert(d.keys.end(), {down, up, sustain});
    return d;
}

// Rounds in double before narrowing, so a computed coordinate can equal a two-decimal literal: 24
// * 10 * sqrt(3) = 415.692... becomes 415.69f.
float two_decimals(double v) {
    return static_cast<float>(std::round(v * 100.0) / 100.0);
}

KeyboardDef isomorphic() {
    // Half the width of a hexagon with sides of 20. Twelve cells of width 2 * s make the 24 * s
    // total.
    const double s = 10.0 * std::sqrt(3.0);
    KeyboardDef d = base("Isomorphic", two_decimals(24 * s), 190, 0.35f);
    d.slide = keyboards::Slide::bend;
    d.bend_per_width = 2.0f;
    d.timbre = true;
    for (int r = 0; r < 6; ++r) {
        const double cy = 170 - 30 * r;
        const int odd = r % 2;
        // Odd rows start half a cell further right and hold one key fewer, so they stay within the
        // width: 3 * 12 + 3 * 11 = 69 keys.
        for (int c = 0; c < 12 - odd; ++c) {
            const double cx = s * (1 + odd + 2 * c);
            keyboards::Polygon p;
            // Corners run from the one with the smallest y; their order is part of what the tests
            // compare.
            const double offsets[6][2] = {{0, -20}, {s, -10}, {s, 10},
                                          {0, 20},  {-s, 10}, {-s, -10}};
            for (const auto& o : offsets)
                p.corners.push_back({two_decimals(cx + o[0]), two_decimals(cy + o[1])});
            Key k;
            k.shape = p;
            // A step along a row adds 2, an odd row starts 7 above the row before it, and two rows
            // add 12. The last key, r = 5 and c = 10, is 36 + 24 + 7 + 20 = 87.
            const int n = 36 + 12 * (r / 2) + 7 * odd + 2 * c;
            k.note = static_cast<std::uint8_t>(n);
            k.label = note_name(n);
            const int pc = n % 12;
            k.color = pc == 0                                                  ? "#b8ffc8"
                      : (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10) ? "#2c2c2c"
                                                                               : "#d6d6d6";
            d.keys.push_back(k);
        }
    }
    return d;
}

KeyboardDef drumpad() {
    KeyboardDef d = base("Drumpad", 408, 408, 0.4f);
    d.channel = 9;
    d.slide = keyboards::Slide::none;
    const char* labels[] = {"Kick",       "Side Stick",    "Snare",      "Clap",
                            "Snare 2",    "Low Floor Tom", "Closed Hat", "High Floor Tom",
                            "Pedal Hat",  "Low Tom",       "Open Hat",   "Low-Mid Tom",
                            "Hi-Mid Tom", "Crash",         "High Tom",   "Ride"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Row 0 has the largest y, 312, and later rows move towards 0, so labels and notes 36
            // to 51 fill the grid from that edge. The pitch of 104 leaves gaps of 8 between pads.
            const int i = 4 * r + c;
            const std::string label = labels[i];
            Key k = rect_key(104.0f * c, 312.0f - 104.0f * r, 96, 96,
                             label == "Kick" || label == "Snare" ? "#b8ffc8" : "#2c2c2c");
            k.note = static_cast<std::uint8_t>(36 + i);
            k.label = label;
            d.keys.push_back(k);
        }
    return d;
}

TEST(Layouts, TextsReadBackToTheirRules) {
    const KeyboardDef want[] = {piano(), isomorphic(), drumpad()};
    const char* names[] = {"Piano", "Isomorphic", "Drumpad"};
    const std::size_t counts[] = {40, 69, 16};
    ASSERT_EQ(keyboards::LAYOUTS.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& layout = keyboards::LAYOUTS[i];
        EXPECT_EQ(layout.name, names[i]);
        EXPECT_EQ(layout.json.back(), '\n');
        const auto d = KeyboardDef::from_json(layout.json);
        // Stops the test here on a parse failure, before the result is dereferenced.
        ASSERT_TRUE(d.ok()) << layout.name << ": " << d.error().message;
        EXPECT_EQ(d->name, layout.name);
        // Both sizes are asserted before the loop indexes either vector.
        ASSERT_EQ(d->keys.size(), counts[i]);
        ASSERT_EQ(want[i].keys.size(), counts[i]);
        // Comparing key by key names each one that differs; the comparison after the loop adds the
        // fields outside the keys, such as size and slide.
        for (std::size_t k = 0; k < counts[i]; ++k)
            EXPECT_EQ(d->keys[k], want[i].keys[k]) << layout.name << " key " << k;
        EXPECT_EQ(*d, want[i]) << layout.name;
    }
}

TEST(Layouts, SpotChecksOfTheGenerator) {
    // A few facts stated outright, so the generator above cannot drift with the texts.
    const KeyboardDef p = piano();
    // Index 22 is the first black key, right after the 22 white ones.
    EXPECT_EQ(std::get<Rect>(p.keys[22].shape).x, 21.0f);  // note 37
    EXPECT_EQ(std::get<Rect>(p.keys[24].shape).x, 111.0f); // note 42
    EXPECT_EQ(p.keys[21].label, "C5");
    const KeyboardDef iso = isomorphic();
    EXPECT_EQ(iso.size[0], 415.69f);
    EXPECT_EQ(iso.keys.back().label, "D#6");
    // Row 0 holds indices 0 to 11, so index 12 starts row 1 at 36 + 7.
    EXPECT_EQ(iso.keys[12].note, 43);
    EXPECT_EQ(std::get<keyboards::Polygon>(iso.keys[0].shape).corners[1],
              (keyboards::Point{34.64f, 160.0f}));
    const KeyboardDef drums = drumpad();
    EXPECT_EQ(std::get<Rect>(drums.keys[0].shape), (Rect{0, 312, 96, 96}));
    EXPECT_EQ(drums.keys[15].label, "Ride");
}

} // namespace
