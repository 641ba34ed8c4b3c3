// The characters of the editor's texts are drawn with glyphs of their own, and
// the fonts are drawn without the GUI library's lock.

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"

#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace kelvane_ui::gui {
namespace {

constexpr float row = 32; // points per text drawn, more than a line
constexpr float scale = 1.25f;

// Texts at 18 points in the look's text colour, one per row, drawn by the
// snapshot's rasteriser.
snapshot::Picture drawn(const std::vector<std::string>& texts, FontFamily family) {
    snapshot::Snapshot snap(64, row * static_cast<float>(texts.size() + 1), scale);
    theme::install(snap.context());
    return snap.run({}, [&](Ui& ui) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            ui.painter().text({4, 3 + row * static_cast<float>(i)}, Align2::left_top(), texts[i],
                              FontId{18, family}, theme::color(theme::Role::text));
    });
}

// The pixels of two rows of a picture that differ.
std::size_t differing(const snapshot::Picture& p, std::size_t a, std::size_t b) {
    const auto rows = static_cast<std::size_t>(row * scale);
    const std::size_t stride = std::size_t{p.width} * 3;
    std::size_t n = 0;
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < stride; x += 3) {
            const std::uint8_t* pa = &p.rgb[(a * rows + y) * stride + x];
            const std::uint8_t* pb = &p.rgb[(b * rows + y) * stride + x];
            n += pa[0] != pb[0] || pa[1] != pb[1] || pa[2] != pb[2];
        }
    return n;
}

// Each symbol between two figures draws differently from the question mark
// and the replacement character that stand in for a missing glyph, and from
// the look-alike it must not fall back to.
TEST(Glyphs, SymbolsOfTheEditorsTextsDrawTheirOwnGlyphs) {
    const struct {
        const char* symbol;
        const char* look_alike;
    } cases[] = {{"\u2192", ">"}, {"\u2605", "*"}, {"\u2212", "-"}, {"\u2026", "."},
                 {"\u00d7", "x"}, {"\u00b7", "."}, {"\u2014", "-"}, {"\u20ac", "E"}};
    for (FontFamily family : {FontFamily::proportional, FontFamily::monospace}) {
        std::vector<std::string> texts;
        for (const auto& c : cases)
            for (const char* middle : {c.symbol, "?", "\uFFFD", c.look_alike})
                texts.push_back("4" + std::string(middle) + "5");
        const snapshot::Picture picture = drawn(texts, family);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].symbol) +
                         (family == FontFamily::monospace ? " monospace" : ""));
            for (std::size_t other = 1; other < 4; ++other)
                EXPECT_GT(differing(picture, 4 * i, 4 * i + other), 10u) << texts[4 * i + other];
        }
    }
}

// A Chinese character (no face has one) draws as the replacement character,
// which is not a question mark; so does DEL, where that glyph is filed.
TEST(Glyphs, ACharacterNoFaceHasDrawsTheStandIn) {
    for (FontFamily family : {FontFamily::proportional, FontFamily::monospace}) {
        const snapshot::Picture picture = drawn({"4\u4E2D5", "4\uFFFD5", "4?5",
                                                 "4\x7F"
                                                 "5"},
                                                family);
        EXPECT_EQ(differing(picture, 0, 1), 0u);
        EXPECT_GT(differing(picture, 0, 2), 10u);
        EXPECT_EQ(differing(picture, 0, 3), 0u);
    }
}

// While a frame of one context holds the library (its UI function waits),
// another thread draws fonts for a scale no context has used yet.
TEST(Glyphs, FontsAreDrawnWithoutTheLibrarysLock) {
    Context holder;
    theme::install(holder);
    const FontDefinitions defs = holder.fonts();
    RawInput input;
    input.screen_size = {64, 64};
    std::atomic<bool> done = false;
    std::thread drawing;
    holder.run(input, [&](Context&) {
        drawing = std::thread([&] {
            draw_fonts(defs, 1.37f);
            done = true;
        });
        EXPECT_TRUE(kel_testing::wait_until([&] { return done.load(); }));
    });
    drawing.join();
}

} // namespace
} // namespace kelvane_ui::gui
