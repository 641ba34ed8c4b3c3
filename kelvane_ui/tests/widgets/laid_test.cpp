// Wrapped texts: the lines of a layout fit its width and keep every word, a
// box of the layout's size holds what is drawn of it, and a long hover text
// stays inside the window.

#include "frame_fixture.hpp"

#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/ink.hpp"
#include "kelvane_ui/testing/texts.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvane_ui::widgets {
namespace {

using kelvane_ui::testing::Ink;

// The text without its spaces and line feeds.
std::string letters(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

TEST(LayOut, LinesFitTheWidthAndKeepEveryWord) {
    struct Case {
        const char* what;
        std::string text;
        float width;
        std::vector<std::string> lines; // when the lines are known
    };
    const std::vector<Case> cases = {
        {"words", "The quick brown fox jumps over the lazy dog and runs on", 90, {}},
        {"a path",
         "The file is kept as /home/ana/.local/share/Kelvane/Rivirav/standalone.json.bad.",
         120,
         {}},
        {"a word wider than any line", "Supercalifragilisticexpialidocious", 40, {}},
        // (Each line is measured only about as far as it reaches.)
        {"a word of 200,000 characters", std::string(200'000, 'w') + " and more", 300, {}},
        {"line feeds", "one\ntwo three", 400, {"one", "two three"}},
        {"a blank line", "one\n\ntwo", 400, {"one", "", "two"}},
        {"empty", "", 100, {""}},
    };
    test::Installed f;
    f.driver.step({}, [&](gui::Context& ctx) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const gui::FontId font = gui::FontId::proportional(11);
            const Laid laid = lay_out(ctx, c.text, font, c.width);
            ASSERT_FALSE(laid.lines.empty());
            if (!c.lines.empty()) {
                EXPECT_EQ(laid.lines, c.lines);
            }
            std::string joined;
            float widest = 0;
            for (const std::string& line : laid.lines) {
                const float w = ctx.text_size(line, font).x;
                EXPECT_LE(w, c.width) << line;
                widest = std::max(widest, w);
                joined += line;
            }
            EXPECT_EQ(letters(joined), letters(c.text));
            EXPECT_FLOAT_EQ(laid.size.x, widest);
            EXPECT_FLOAT_EQ(
                laid.size.y,
                c.text.empty() ? 0.0f : laid.line_height * static_cast<float>(laid.lines.size()));
            if (std::string_view(c.what) == "a path") {
                // The path, from the second line on, breaks after its slashes.
                for (std::size_t i = 1; i + 1 < laid.lines.size(); ++i)
                    EXPECT_EQ(laid.lines[i].back(), '/') << laid.lines[i];
            }
        }
    });
}

// What is drawn of a layout lies in the rectangle of its size, line by line.
TEST(LayOut, DrawnInsideItsSize) {
    const std::string text = "Couldn't save: /home/ana/patches/a folder with a long name/"
                             "Poly Pad with more words in its name.json is read-only";
    snapshot::Snapshot snap(400, 200, 1);
    theme::install(snap.context());
    Laid laid;
    const gui::Vec2 at{20, 20};
    auto picture = [&](bool with) {
        snapshot::Picture p;
        for (int pass = 0; pass < 2; ++pass)
            p = snap.run({}, [&](gui::Ui& ui) {
                laid = lay_out(ui.ctx(), text, gui::FontId::proportional(11), 200);
                if (with)
                    draw(ui.painter(), at, laid, Color32{255, 0, 0, 255});
            });
        return p;
    };
    const Ink ink = Ink::between(picture(true), picture(false));
    const auto drawn = ink.bounds(ink.all());
    ASSERT_TRUE(drawn);
    const gui::Rect box = gui::Rect::from_min_size(at, laid.size).expand(1);
    EXPECT_TRUE(box.contains(drawn->min) && box.contains(drawn->max))
        << "drawn " << drawn->min.x << "," << drawn->min.y << " to " << drawn->max.x << ","
        << drawn->max.y << "; laid out " << laid.size.x << " x " << laid.size.y;
    EXPECT_EQ(ink.bands(ink.all()).size(), laid.lines.size());
    EXPECT_GE(laid.lines.size(), 3u);
}

// A hover text of 200 characters at 1280 × 720, over a button at the right
// edge: its lines wrap, and the whole tip, frame and text, lies inside the
// window.
TEST(HoverText, LongTextWrapsInsideTheWindow) {
    const std::string text = kelvane_ui::testing::wide_summary();
    const gui::Vec2 screen{1280, 720};
    snapshot::Snapshot snap(screen.x, screen.y, 1);
    theme::install(snap.context());
    const gui::Rect button{{1180, 300}, {1270, 330}};
    auto picture = [&](gui::Vec2 pointer) {
        snapshot::Picture p;
        for (int pass = 0; pass < 4; ++pass)
            p = snap.run({gui::event::PointerMoved{pointer}}, [&](gui::Ui& ui) {
                ui.interact(button, gui::Id("button"), gui::Sense::click_only())
                    .on_hover_text(text);
            });
        return p;
    };
    const Ink tip = Ink::between(picture(button.center()), picture({40, 700}));
    const auto shown = tip.bounds(tip.all());
    ASSERT_TRUE(shown) << "no hover text";
    EXPECT_GT(shown->left(), 0);
    EXPECT_LT(shown->right(), screen.x) << "the tip reaches the window's right edge";
    EXPECT_GT(shown->top(), 0);
    EXPECT_LT(shown->bottom(), screen.y);
    // Inside its frame: the lines of text.
    const auto lines = tip.bands(shown->shrink(3));
    EXPECT_GE(lines.size(), 3u) << "the text is not wrapped";
}

} // namespace
} // namespace kelvane_ui::widgets
