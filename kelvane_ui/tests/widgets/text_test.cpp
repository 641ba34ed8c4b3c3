#include "frame_fixture.hpp"

#include "kelvane_ui/widgets/widgets.hpp"

#include <stb/stb_truetype.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace kelvane_ui::widgets {
namespace {

using test::Installed;

TEST(TextWidth, TableCases) {
    EXPECT_FLOAT_EQ(text_width("Aa", 10), 11.425f);
    EXPECT_FLOAT_EQ(text_width("Ab", 10), 12.053f);
    EXPECT_FLOAT_EQ(text_width("\xC3\xA9\xC3\xB1", 10), 18.0f); // two non-ASCII letters
    EXPECT_EQ(text_width("", 12), 0.0f);
    EXPECT_FLOAT_EQ(text_width(" ~", 1), 0.2597f + 0.5703f);
    EXPECT_FLOAT_EQ(text_width("\t", 1), 0.9f);
}

// The table against the embedded face's own advances: an independent check of
// both the table and the font file.
TEST(EmbeddedFont, AdvancesSizeAndVersion) {
    auto font = gui::noto_sans_light();
    ASSERT_EQ(font.size(), 500520u);
    std::ifstream file(KEL_UI_FONT_FILE, std::ios::binary);
    std::vector<std::uint8_t> on_disk((std::istreambuf_iterator<char>(file)), {});
    EXPECT_TRUE(std::equal(font.begin(), font.end(), on_disk.begin(), on_disk.end()));

    stbtt_fontinfo info;
    ASSERT_NE(stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)), 0);
    const float per_unit = stbtt_ScaleForMappingEmToPixels(&info, 1);
    EXPECT_FLOAT_EQ(per_unit, 1.0f / 1000);
    for (int c = 32; c <= 126; ++c) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        EXPECT_NEAR(advance_of(static_cast<char32_t>(c)), advance * per_unit, 0.005)
            << "code " << c;
    }

    int len = 0;
    const char* name = stbtt_GetFontNameString(&info, &len, STBTT_PLATFORM_ID_MICROSOFT,
                                               STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 5);
    ASSERT_NE(name, nullptr);
    std::string version;
    for (int i = 1; i < len; i += 2)
        version += name[i]; // UTF-16BE, ASCII here
    EXPECT_EQ(version.rfind("Version 2.004", 0), 0u) << version;
}

TEST(Fit, ShortensWithAnEllipsis) {
    Installed f;
    f.driver.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        const auto font = gui::FontId::proportional(14);
        EXPECT_EQ(fit(ui, "abc def", font, 1000), "abc def");
        EXPECT_EQ(fit(ui, "abc def", font, 1), "\xE2\x80\xA6");
        // Fits only as its first four characters: the space before "…" goes.
        const float four = ctx.text_size("abc\xE2\x80\xA6", font).x;
        ASSERT_LT(four, ctx.text_size("abc d\xE2\x80\xA6", font).x);
        EXPECT_EQ(fit(ui, "abc def", font, four), "abc\xE2\x80\xA6");
    });
}

TEST(Fitting, ShrinksBeforeShortening) {
    Installed f;
    f.driver.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        const std::string text = "Oscillator bank";
        const float w14 = ctx.text_size(text, gui::FontId::proportional(14)).x;

        Fitted same = fitting(ui, text, 14, w14 + 1, 0.7f);
        EXPECT_EQ(same.text, text);
        EXPECT_EQ(same.size, 14);

        Fitted smaller = fitting(ui, text, 14, w14 * 0.85f, 0.7f);
        EXPECT_EQ(smaller.text, text);
        EXPECT_LT(smaller.size, 14);
        EXPECT_GE(smaller.size, 9.8f);
        EXPECT_LE(ctx.text_size(text, gui::FontId::proportional(smaller.size)).x, w14 * 0.85f);

        Fitted cut = fitting(ui, text, 14, w14 * 0.3f, 0.7f);
        EXPECT_FLOAT_EQ(cut.size, 14 * 0.7f);
        EXPECT_NE(cut.text, text);
        EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "\xE2\x80\xA6");
    });
}

TEST(ElideStart, KeepsTheEnd) {
    EXPECT_EQ(elide_start("hello", 3), "\xE2\x80\xA6llo");
    EXPECT_EQ(elide_start("hello", 5), "hello");
    EXPECT_EQ(elide_start("h\xC3\xA9llo", 4), "\xE2\x80\xA6\xC3\xA9llo");
    EXPECT_EQ(elide_start("abc", 0), "\xE2\x80\xA6");
}

TEST(Capitals, FullUpperCasing) {
    EXPECT_EQ(to_upper("stra\xC3\x9F"
                       "e"),
              "STRASSE");
    EXPECT_EQ(to_upper("voice \xC3\xA9t\xC3\xA9"), "VOICE \xC3\x89T\xC3\x89");
}

// Text at any size: measuring scales with the size, whichever baked size draws it.
TEST(Text, AnySizeScales) {
    Installed f;
    f.driver.step({}, [&](gui::Context& ctx) {
        const float w10 = ctx.text_size("Kelvane", gui::FontId::proportional(10)).x;
        const float w37 = ctx.text_size("Kelvane", gui::FontId::proportional(37)).x;
        EXPECT_NEAR(w37 / w10, 3.7f, 0.15f);
        EXPECT_NEAR(w10, text_width("Kelvane", 10), 0.3f);
    });
}

} // namespace
} // namespace kelvane_ui::widgets

namespace kelvane_ui::widgets {
namespace {

// A many-line field shows its hint while empty, as a one-line field does.
TEST(TextEdit, ManyLineFieldShowsItsHintWhileEmpty) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        test::Installed f;
        std::string text = empty ? "" : "x";
        std::array<std::uint8_t, 4> hint_colour{};
        auto frame = [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            gui::Ui::TextEditOptions options;
            options.hint = "Notes about this patch: click to write";
            options.multiline = true;
            ui.text_edit({{10, 10}, {400, 120}}, gui::Id("notes"), text, options);
            const ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
            hint_colour = {static_cast<std::uint8_t>(c.x * 255 + 0.5f),
                           static_cast<std::uint8_t>(c.y * 255 + 0.5f),
                           static_cast<std::uint8_t>(c.z * 255 + 0.5f), 0};
        };
        f.driver.run(2, frame);
        const auto hint = test::vertices_of(f.driver.meshes(), hint_colour, true);
        // Thirty-odd letters make well over a hundred vertices.
        EXPECT_EQ(hint.size() > 100, empty) << hint.size();
    }
}

} // namespace
} // namespace kelvane_ui::widgets
