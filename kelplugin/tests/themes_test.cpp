/*
 * Checks how theme files in a folder are listed, read, named, picked at start-up and chosen,
 * mostly against real files in a fresh temporary folder. Listings put the three built-in themes
 * first, so the first theme from a file is at index 3. Choosing a theme changes state shared by
 * the whole process: the chosen theme and FOLLOWING, which is read under its own lock.
 */
#include "kelplugin/themes.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/files.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <gtest/gtest.h>

namespace kelplugin::themes {
namespace {

namespace fs = std::filesystem;
using kel_test::TempDir;

// Name and extra go into the JSON unescaped, so extra must bring its own leading comma. A failed
// assertion here ends only this helper, not the test that called it.
void theme(const fs::path& file, std::string_view name, std::string_view extra = "") {
    ASSERT_TRUE(
        write_text(file, "{\"name\": \"" + std::string(name) + "\"" + std::string(extra) + "}"));
}

std::vector<std::string> names(const Offers& o) {
    std::vector<std::string> out;
    for (const Offer& offer : o.offers)
        out.push_back(offer.theme.name);
    return out;
}

// The files are made out of order. Capital A (0x41) sorts before b (0x62), and the extension
// counts in either case. A bare ".json" and a text file are passed over without a warning.
TEST(ThemeFiles, OfferedAfterTheBuiltInsInByteOrder) {
    TempDir dir;
    theme(dir.path() / "b.json", "Bee");
    theme(dir.path() / "A.json", "Ay");
    theme(dir.path() / "c.JSON", "Sea");
    theme(dir.path() / ".json", "Hidden");
    theme(dir.path() / "notes.txt", "Text");
    Offers o = list_in(dir.path());
    EXPECT_EQ(names(o), (std::vector<std::string>{"Matrix", "Dusk", "Paper", "Ay", "Bee", "Sea"}));
    EXPECT_TRUE(o.warnings.empty());
    EXPECT_FALSE(o.offers[0].path);
    EXPECT_EQ(o.offers[3].path, dir.path() / "A.json");
}

// Names clash regardless of case, with built-ins and with earlier files: n1.json keeps Night, so
// NIGHT in n2.json is refused. Warnings come in file order.
TEST(ThemeFiles, WarningsForFilesNotOffered) {
    TempDir dir;
    theme(dir.path() / "matrix.json", "matrix");
    theme(dir.path() / "n1.json", "Night");
    theme(dir.path() / "n2.json", "NIGHT");
    fs::create_directories(dir.path() / "x.json");
    write_text(dir.path() / "y.json", "{\"name\": ");
    Offers o = list_in(dir.path());
    EXPECT_EQ(names(o), (std::vector<std::string>{"Matrix", "Dusk", "Paper", "Night"}));
    ASSERT_EQ(o.warnings.size(), 4u);
    EXPECT_EQ(o.warnings[0], "matrix.json: another theme is named \"matrix\"");
    EXPECT_EQ(o.warnings[1], "n2.json: another theme is named \"NIGHT\"");
    EXPECT_EQ(o.warnings[2], "x.json: Is a directory");
    // Compares only the start, since the rest is the detail of the parse error.
    EXPECT_EQ(o.warnings[3].rfind("y.json: not a theme: ", 0), 0u) << o.warnings[3];
}

// Neither having no folder nor naming one that doesn't exist counts as a problem worth a warning.
TEST(ThemeFiles, NoFolderGivesTheBuiltIns) {
    TempDir dir;
    for (const auto& folder : {std::optional<fs::path>(), std::optional(dir.path() / "none")}) {
        Offers o = list_in(folder);
        EXPECT_EQ(names(o), (std::vector<std::string>{"Matrix", "Dusk", "Paper"}));
        EXPECT_TRUE(o.warnings.empty());
    }
}

TEST(ThemeFiles, BackgroundPictureIsLookedForBesideTheTheme) {
    TempDir dir;
    theme(dir.path() / "a.json", "Pictured", R"(, "background": {"image": "stars.png"})");
    auto r = read(dir.path() / "a.json");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->theme.background->image, (dir.path() / "stars.png").string());
    EXPECT_EQ(r->warnings,
              std::vector<std::string>{"background: no picture \"stars.png\" beside the theme"});
    // Three letters of text are enough to end the warning: reading the theme doesn't require the
    // file to be a real picture.
    write_text(dir.path() / "stars.png", "png");
    r = read(dir.path() / "a.json");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->warnings.empty());
    // The warning stays with the offer, which is offered all the same.
    fs::remove(dir.path() / "stars.png");
    Offers o = list_in(dir.path());
    ASSERT_EQ(o.offers.size(), 4u);
    EXPECT_EQ(o.offers[3].warnings.size(), 1u);
}

TEST(ThemeFiles, FileNames) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Control characters become dashes before the ends are trimmed, so " \t " gives "-" and not an
    // empty name. The bytes E2 80 83 are an em space, trimmed like a plain one; C2 85 is a control
    // character and turns into a dash.
    const Case cases[] = {
        {"  My/Theme: 1  ", "My-Theme- 1.json"},
        {"", ".json"},
        {"   \xE2\x80\x83", ".json"},
        {" \t ", "-.json"},
        {"a\\b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h.json"},
        {"tab\there\x7f", "tab-here-.json"},
        {"caf\xC3\xA9 \xC2\x85", "caf\xC3\xA9 -.json"},
        {"\xE2\x80\x83Night\xE2\x80\x83", "Night.json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_name(c.name), c.file) << c.name;
}

TEST(ThemeFiles, StartUpChoiceByName) {
    TempDir dir;
    theme(dir.path() / "night.json", "Night");
    Offers o = list_in(dir.path());
    struct Case {
        const char* setting;
        std::optional<std::string> chosen;
    };
    // Built-ins are found in any case, with spaces around them, and Matrix also as "the matrix". A
    // theme from a file needs its exact name, so "night" doesn't find Night.
    const Case cases[] = {{"Dusk", "Dusk"},   {"  dusk ", "Dusk"},     {"the matrix", "Matrix"},
                          {"Night", "Night"}, {"night", std::nullopt}, {"Unknown", std::nullopt}};
    for (const Case& c : cases) {
        auto i = named(o.offers, c.setting);
        EXPECT_EQ(i ? std::optional(o.offers[*i].theme.name) : std::nullopt, c.chosen) << c.setting;
    }
}

TEST(ThemeFiles, ChoosingFollowsTheFileOnlyForFileLooks) {
    TempDir dir;
    theme(dir.path() / "night.json", "Night");
    Offers o = list_in(dir.path());
    choose(o.offers[3]);
    EXPECT_EQ(kelvane_ui::theme::chosen().name, "Night");
    {
        // The guard ends with this block, before the next choose changes FOLLOWING again.
        std::lock_guard guard(FOLLOWING.lock);
        EXPECT_EQ(FOLLOWING.value.path, dir.path() / "night.json");
        EXPECT_EQ(FOLLOWING.value.modified, fs::last_write_time(dir.path() / "night.json"));
    }
    choose(o.offers[1]);
    EXPECT_EQ(kelvane_ui::theme::chosen().name, "Dusk");
    std::lock_guard guard(FOLLOWING.lock);
    // Choosing a built-in clears both the path and the time left by the file chosen before it.
    EXPECT_FALSE(FOLLOWING.value.path);
    EXPECT_FALSE(FOLLOWING.value.modified);
}

} // namespace
} // namespace kelplugin::themes
