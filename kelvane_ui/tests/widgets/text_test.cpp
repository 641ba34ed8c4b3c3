/*
 * Checks how text is measured, shortened and put in capitals, and that a text field shows its
 * hint. Widths come from two sources: text_width adds up a table of advances and needs no context,
 * while text_size measures with the context's fonts inside a frame. The shortening functions use
 * the second, so their tests run within a step. The table is compared with the embedded font's own
 * metrics, and the fast shortening with a slow, plain one written here.
 */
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
    // Each character outside ASCII counts as 0.9 of the size, by character and not by byte: 2 *
    // 0.9 * 10 = 18, where four bytes would give 36.
    EXPECT_FLOAT_EQ(text_width("\xC3\xA9\xC3\xB1", 10), 18.0f); // two non-ASCII letters
    EXPECT_EQ(text_width("", 12), 0.0f);
    // Space and tilde are the first and last printable ASCII characters, so both ends of the table
    // are read.
    EXPECT_FLOAT_EQ(text_width(" ~", 1), 0.2597f + 0.5703f);
    // A control character has no entry of its own and takes the same 0.9.
    EXPECT_FLOAT_EQ(text_width("\t", 1), 0.9f);
}

// The table against the embedded face's own advances: an independent check of
// both the table and the font file.
TEST(EmbeddedFont, AdvancesSizeAndVersion) {
    auto font = gui::noto_sans_light();
    ASSERT_EQ(font.size(), 500520u);
    std::ifstream file(KEL_UI_FONT_FILE, std::ios::binary);
    std::vector<std::uint8_t> on_disk((std::istreambuf_iterator<char>(file)), {});
    // The form of equal with both ends also compares lengths; a file that did not open reads as
    // empty and fails here.
    EXPECT_TRUE(std::equal(font.begin(), font.end(), on_disk.begin(), on_disk.end()));

    stbtt_fontinfo info;
    ASSERT_NE(stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)), 0);
    const float per_unit = stbtt_ScaleForMappingEmToPixels(&info, 1);
    // The scale for an em of one is the inverse of the units per em, so this face has 1000, and an
    // advance of 600 units is 0.6.
    EXPECT_FLOAT_EQ(per_unit, 1.0f / 1000);
    for (int c = 32; c <= 126; ++c) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        // The tolerance allows for rounding in the table.
        EXPECT_NEAR(advance_of(static_cast<char32_t>(c)), advance * per_unit, 0.005)
            << "code " << c;
    }

    int len = 0;
    // Name 5 is the font's version string. The length comes back in bytes and the text has no
    // terminator, so the loop must stop at len; it starts at 1 because the low byte of each pair
    // comes second.
    const char* name = stbtt_GetFontNameString(&info, &len, STBTT_PLATFORM_ID_MICROSOFT,
                                               STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 5);
    ASSERT_NE(name, nullptr);
    std::string version;
    for (int i = 1; i < len; i += 2)
        version += name[i]; // UTF-16BE, ASCII here
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test that lets more text follow the number.
    EXPECT_EQ(version.rfind("Version 2.004", 0), 0u) << version;
}

TEST(Fit, ShortensWithAnEllipsis) {
    Installed f;
    f.driver.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        const auto font = gui::FontId::proportional(14);
        EXPECT_EQ(fit(ui, "abc def", font, 1000), "abc def");
        // Even where the ellipsis itself is too wide it is returned, so a result can exceed the
        // width asked for.
        EXPECT_EQ(fit(ui, "abc def", font, 1), "\xE2\x80\xA6");
        // Fits only as its first four characters: the space before "…" goes.
        const float four = ctx.text_size("abc\xE2\x80\xA6", font).x;
        // If one more letter fitted at this width, the shorter cut expected below would be the
        // wrong answer.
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

        // A factor of 0.85 lies above the limit of 0.7, so a smaller size is enough: roughly 11.9,
        // with the lowest allowed being 14 * 0.7 = 9.8.
        Fitted smaller = fitting(ui, text, 14, w14 * 0.85f, 0.7f);
        EXPECT_EQ(smaller.text, text);
        EXPECT_LT(smaller.size, 14);
        EXPECT_GE(smaller.size, 9.8f);
        EXPECT_LE(ctx.text_size(text, gui::FontId::proportional(smaller.size)).x, w14 * 0.85f);

        // At 0.3 of the width the smallest size is still too wide, so the text is cut as well.
        Fitted cut = fitting(ui, text, 14, w14 * 0.3f, 0.7f);
        EXPECT_FLOAT_EQ(cut.size, 14 * 0.7f);
        EXPECT_NE(cut.text, text);
        // The ellipsis takes three bytes in UTF-8.
        EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "\xE2\x80\xA6");
    });
}

// The shortening as plainly written: every start from the longest down,
// measured whole. Only for short texts.
std::string plain_fit(gui::Context& ctx, std::string_view text, gui::FontId font, float width) {
    if (ctx.text_size(text, font).x <= width)
        return std::string(text);
    // Collects the offset of each character's first byte. UTF-8 continuation bytes have the form
    // 10xxxxxx and are passed over, so cutting at an offset never splits a valid character.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    // Cutting at starts[k] keeps the first k characters. The comparison comes before the
    // decrement, so the unsigned index runs down to 0 without wrapping, and an empty list skips
    // the loop.
    for (std::size_t k = starts.size(); k-- > 0;) {
        std::string candidate(text.substr(0, starts[k]));
        // Blanks before the cut go, so "abc " becomes "abc…" and not "abc …".
        while (!candidate.empty() && (candidate.back() == ' ' || candidate.back() == '\n'))
            candidate.pop_back();
        candidate += "\xE2\x80\xA6";
        if (ctx.text_size(candidate, font).x <= width)
            return candidate;
    }
    return "\xE2\x80\xA6";
}

// A text of any length (a module name of a million characters) shortens to
// what its first few hundred characters give: only they can show.
TEST(Fit, AnyLengthShortensAsItsShownStart) {
    Installed f;
    f.driver.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        const auto font = gui::FontId::proportional(14);
        // Characters of one, two and three bytes and a double space make cuts fall at awkward
        // places.
        const std::string words = "Osc \xC3\xA9t\xC3\xA9 \xE2\x80\x94 Filter  bank ";
        std::string long_text;
        while (long_text.size() < 1'000'000)
            long_text += words;
        const std::string shown = long_text.substr(0, 400);
        for (const float width : {0.5f, 5.0f, 30.0f, 61.7f, 150.0f, 333.3f, 900.0f}) {
            SCOPED_TRACE(width);
            // The start must itself be too wide; otherwise plain_fit would return it whole,
            // without the ellipsis that the long text needs.
            ASSERT_GT(ctx.text_size(shown, font).x, width);
            // (Compared whole, but never printed whole.)
            const std::string cut = fit(ui, long_text, font, width);
            EXPECT_TRUE(cut == plain_fit(ctx, shown, font, width)) << cut.substr(0, 200);
            const Fitted fitted = fitting(ui, long_text, 14, width, 0.7f);
            // No allowed size could hold a million bytes, so fitting goes to its smallest size and
            // then cuts.
            EXPECT_FLOAT_EQ(fitted.size, 14 * 0.7f);
            EXPECT_TRUE(fitted.text ==
                        plain_fit(ctx, shown, gui::FontId::proportional(14 * 0.7f), width))
                << fitted.text.substr(0, 200);
        }
        // Short texts as before, cut between the bytes of a character too.
        for (const std::string text :
             {"", "a", "abc def", "\xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x80\x94x", "two\nlines of it"}) {
            for (const float width : {0.0f, 4.0f, 9.0f, 17.0f, 40.0f, 1000.0f})
                EXPECT_EQ(fit(ui, text, font, width), plain_fit(ctx, text, font, width))
                    << text << " in " << width;
        }
    });
}

TEST(ElideStart, KeepsTheEnd) {
    // The number counts the characters kept at the end, with the ellipsis on top of them.
    EXPECT_EQ(elide_start("hello", 3), "\xE2\x80\xA6llo");
    EXPECT_EQ(elide_start("hello", 5), "hello");
    // Counted in bytes, four would have taken only half of the accented letter with the rest.
    EXPECT_EQ(elide_start("h\xC3\xA9llo", 4), "\xE2\x80\xA6\xC3\xA9llo");
    EXPECT_EQ(elide_start("abc", 0), "\xE2\x80\xA6");
}

TEST(Capitals, FullUpperCasing) {
    // One letter becomes two here, so the result can have more characters than the input. The
    // literal is split because the e would otherwise be read as part of the hexadecimal escape.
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
        // Small differences are allowed, since advances need not scale exactly between sizes.
        EXPECT_NEAR(w37 / w10, 3.7f, 0.15f);
        // Ties the two ways of measuring together: the table must agree with the context's fonts.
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
            // The hint's colour is read from the style in use during the frame. Adding 0.5 before
            // the cast rounds to the nearest byte instead of cutting the fraction off.
            const ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
            hint_colour = {static_cast<std::uint8_t>(c.x * 255 + 0.5f),
                           static_cast<std::uint8_t>(c.y * 255 + 0.5f),
                           static_cast<std::uint8_t>(c.z * 255 + 0.5f), 0};
        };
        f.driver.run(2, frame);
        // One condition serves both rounds: with text in the field, the same search must find no
        // more than 100 vertices.
        const auto hint = test::vertices_of(f.driver.meshes(), hint_colour, true);
        // Thirty-odd letters make well over a hundred vertices.
        EXPECT_EQ(hint.size() > 100, empty) << hint.size();
    }
}

} // namespace
} // namespace kelvane_ui::widgets
