/*
 * Checks the float lists that a Drawing builds against lists written out by hand. A draw call
 * appends an entry made of two header words, four clip words and then its paint, text or outline
 * words. The table gives each case a new Drawing and compares the whole list, so one word that is
 * missing, moved or changed fails the case. The shared constants and `cat` supply the parts that
 * many entries have in common.
 */
#include "kelvane_module/drawing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvane_module::panel {
namespace {

using Words = std::vector<float>;

const Color red{1, 0, 0, 1};
const Color blue{0, 0, 1, 0.5f};

Words cat(std::initializer_list<Words> parts) {
    Words w;
    for (const Words& p : parts)
        w.insert(w.end(), p.begin(), p.end());
    return w;
}

// The clip words of an entry drawn before `clip` is set.
const Words no_clip = {1, 0, 0, 0};
// Also the outline of the fill_down cases. For y from 20 to 120 their paint holds 100000 - 20 =
// 99980, 100000 + 100 / 2 = 100050 and the height 100. When both y are 30 the last word is 1, not
// a height of 0.
const Point triangle[] = {{0, 0}, {10, 0}, {5, 8}};
const Words solid_red = {0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// The second header word counts the floats after the header: a rect has 4 clip + 19 paint + 10
// outline = 33.
TEST(Drawing, WordTables) {
    const Point two[] = {{0, 0}, {10, 0}};
    const Point one[] = {{3, 4}};
    const struct {
        const char* what;
        void (*draw)(Drawing&);
        Words words;
    } cases[] = {
        {"nothing", [](Drawing&) {}, {}},
        {"text dB", [](Drawing& d) { d.text("dB", red, Align::left, 5, 6, 9); },
         cat({{3, 16}, no_clip, {1, 0, 0, 1, 9, 17, 5, 6, 0, 0, 100, 66}})},
        {"centred and right text, and an empty one",
         [](Drawing& d) {
             // Text is stored as one float per UTF-8 byte, so this one letter takes two words, 195
             // and 169. The empty text after it still writes an entry, of 4 + 10 = 14 words.
             d.text("\xC3\xA9", red, Align::centre, 0, 0, 1);
             d.text("", red, Align::right, 0, 0, 1);
         },
         cat({{3, 16},
              no_clip,
              {1, 0, 0, 1, 1, 18, 0, 0, 0, 0, 195, 169},
              {3, 14},
              no_clip,
              {1, 0, 0, 1, 1, 20, 0, 0, 0, 0}})},
        {"rect", [](Drawing& d) { d.rect(red, 10, 20, 30, 40); },
         cat({{1, 33}, no_clip, solid_red, {4, 0, 10, 20, 40, 20, 40, 60, 10, 60}})},
        {"clip only on later entries",
         [](Drawing& d) {
             d.rect(red, 0, 0, 1, 1);
             // An entry takes the clip in force when it is drawn; setting it later leaves the
             // first rect's words alone.
             d.clip = {{8, 22, 247, 154}};
             d.rect(red, 0, 0, 1, 1);
         },
         cat({{1, 33},
              no_clip,
              solid_red,
              {4, 0, 0, 0, 1, 0, 1, 1, 0, 1},
              {1, 33},
              {8, 22, 247, 154},
              solid_red,
              {4, 0, 0, 0, 1, 0, 1, 1, 0, 1}})},
        {"fill_down with y1 below y2",
         [](Drawing& d) { d.fill_down(triangle, red, blue, 20, 120); },
         cat({{1, 31},
              no_clip,
              {1, 1, 0, 0, 1, 0, 0, 1, 0.5f, 1, 0, 0, 1, 0, 99980, 100000, 100050, 0, 100},
              {3, 0, 0, 0, 10, 0, 5, 8}})},
        {"fill_down upwards", [](Drawing& d) { d.fill_down(triangle, red, blue, 120, 20); },
         cat({{1, 31},
              no_clip,
              {1, 1, 0, 0, 1, 0, 0, 1, 0.5f, 1, 0, 0, -1, 0, -100120, 100000, 100050, 0, 100},
              {3, 0, 0, 0, 10, 0, 5, 8}})},
        {"fill_down with y1 equal to y2",
         [](Drawing& d) { d.fill_down(triangle, red, blue, 30, 30); },
         cat({{1, 31},
              no_clip,
              {1, 1, 0, 0, 1, 0, 0, 1, 0.5f, 1, 0, 0, 1, 0, 99970, 100000, 100000, 0, 1},
              {3, 0, 0, 0, 10, 0, 5, 8}})},
        {"line with negative width",
         [](Drawing& d) {
             const Point p[] = {{1, 2}, {3, 4}};
             // The negative width is written as 0.
             d.line(p, red, -1);
         },
         cat({{2, 33}, no_clip, solid_red, {0, 1, 1, 10}, {2, 0, 1, 2, 3, 4}})},
        {"fill_with copies the paint",
         [](Drawing& d) {
             Paint p{};
             // Nineteen different values, 0.5 to 18.5, reveal a paint word that is dropped or out
             // of place.
             for (std::size_t i = 0; i < p.size(); ++i)
                 p[i] = static_cast<float>(i) + 0.5f;
             const Point pts[] = {{0, 0}, {1, 0}, {1, 1}};
             d.fill_with(pts, p);
         },
         cat({{1, 31},
              no_clip,
              {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f,
               13.5f, 14.5f, 15.5f, 16.5f, 17.5f, 18.5f},
              {3, 0, 0, 0, 1, 0, 1, 1}})},
    };
    for (const auto& c : cases) {
        Drawing d;
        c.draw(d);
        EXPECT_EQ(d.words(), c.words) << c.what;
    }

    // Too few points write nothing.
    Drawing d;
    // A fill needs three points and a line two.
    d.fill(two, red);
    d.fill_down(two, red, blue, 0, 1);
    d.fill_with(two, solid(red));
    d.line(one, red, 1);
    d.line({}, red, 1);
    EXPECT_TRUE(d.empty());
    d.fill(triangle, red);
    EXPECT_EQ(d.words().size(), 2u + 4 + 19 + 2 + 6);
}

TEST(Drawing, EntryFramesAnyPayload) {
    Drawing d;
    const float payload[] = {7, 8};
    // The count is 4 clip words + 2 payload words = 6.
    d.entry(4, payload);
    EXPECT_EQ(d.words(), (Words{4, 6, 1, 0, 0, 0, 7, 8}));
    Words outline;
    Drawing::outline(std::vector<Point>{{1, 2}}, outline);
    EXPECT_EQ(outline, (Words{1, 0, 1, 2}));
}

} // namespace
} // namespace kelvane_module::panel
