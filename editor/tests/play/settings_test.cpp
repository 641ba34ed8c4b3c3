/*
 * Tests what the settings panel does behind its controls: copying a look to a theme file,
 * describing looks, taking a folder and wording the state of the update check. The fixture
 * supplies a data folder and settings that are read back, while the look in use is state that the
 * tests share. save_copy() copies whichever look is chosen at the time and then chooses the copy,
 * so the order of calls decides the names.
 */
#include "kelplugin/editor/settings_panel.hpp"
#include "kelplugin/editor/title_bar.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "play_fixture.hpp"

#include <fstream>

using namespace kelplugin;
using namespace kelplugin::editor;
using namespace kelplugin::editor::settings_panel;
namespace fs = std::filesystem;
using kelvane_ui::theme::Theme;

class SettingsPanelTest : public kel_test::PlayTest {
protected:
    // The applied look outlives a test, so it is put back to Matrix for the next one.
    ~SettingsPanelTest() override { kelvane_ui::theme::apply(Theme::matrix()); }
    fs::path themes_dir() const { return data.path() / "themes"; }
};

TEST_F(SettingsPanelTest, CopiesGetFreeNames) {
    kelvane_ui::theme::apply(Theme::matrix());
    auto [first, failed] = save_copy(window.settings);
    EXPECT_FALSE(failed) << first;
    EXPECT_EQ(first,
              "Saved as Matrix copy.json: change its colours, and the window follows as you save.");
    EXPECT_EQ(kelvane_ui::theme::chosen().name, "Matrix copy");
    EXPECT_EQ(window.settings.theme, "Matrix copy");
    save_copy(window.settings);
    EXPECT_EQ(kelvane_ui::theme::chosen().name, "Matrix copy copy");
    // Going back to Matrix asks for "Matrix copy" again. That name is taken by now, so a 2 is
    // added.
    kelvane_ui::theme::apply(Theme::matrix());
    save_copy(window.settings);
    EXPECT_EQ(kelvane_ui::theme::chosen().name, "Matrix copy 2");

    // A built-in's copy names its base; a copy of a user look does not.
    std::ifstream from_builtin(themes_dir() / "Matrix copy.json");
    // A file that isn't there would read as an empty text, and the search for "base" would then
    // fail the test.
    const std::string a((std::istreambuf_iterator<char>(from_builtin)), {});
    EXPECT_NE(a.find("\"base\""), std::string::npos);
    std::ifstream from_user(themes_dir() / "Matrix copy copy.json");
    const std::string b((std::istreambuf_iterator<char>(from_user)), {});
    EXPECT_EQ(b.find("\"base\""), std::string::npos);
}

TEST_F(SettingsPanelTest, AnUnreadableFileStillTakesItsName) {
    fs::create_directories(themes_dir());
    // The temporary stream closes at the end of the statement, so the file is on disk when
    // copy_name() looks. The list of looks below lacks "Matrix copy", so it is the file that takes
    // the name.
    std::ofstream(themes_dir() / themes::file_name("Matrix copy")) << "not json";
    EXPECT_EQ(copy_name("Matrix", {"Matrix", "Dusk", "Paper"}, themes_dir()), "Matrix copy 2");
    // Here it is the name in the list that blocks "Dusk copy", though its case differs.
    EXPECT_EQ(copy_name("Dusk", {"dusk COPY"}, themes_dir()), "Dusk copy 2");
}

TEST_F(SettingsPanelTest, DescriptionsOfLooks) {
    bool warning = false;
    themes::Offer dusk{*Theme::built_in_named("Dusk"), {}, std::nullopt};
    EXPECT_EQ(description(dusk, warning),
              "Soft and dark: slate greys and a muted sage, easy on the eyes.");
    // A file in the offer makes the look the user's own. Warnings take the place of the usual
    // text, joined by semicolons, and set the flag.
    themes::Offer mine{dusk.theme, {}, themes_dir() / "Evening.json"};
    mine.theme.name = "Evening";
    EXPECT_EQ(description(mine, warning),
              "Yours, from Evening.json: it changes as you save the file.");
    EXPECT_FALSE(warning);
    mine.warnings = {"unknown colour a", "unknown colour b"};
    EXPECT_EQ(description(mine, warning), "Evening.json: unknown colour a; unknown colour b");
    EXPECT_TRUE(warning);
}

TEST_F(SettingsPanelTest, TheDefaultFolderUnsetsTheSetting) {
    take_folder(window.settings, Folder::Samples, data.path() / "elsewhere");
    EXPECT_EQ(window.settings.samples_dir, data.path() / "elsewhere");
    take_folder(window.settings, Folder::Samples, std::nullopt);
    EXPECT_EQ(window.settings.samples_dir, data.path() / "elsewhere") << "cancelled";
    // This is the default folder, so taking it clears the setting instead of storing the path.
    // Reading the file again shows that take_folder() has saved the change itself.
    take_folder(window.settings, Folder::Samples, data.path() / "samples");
    EXPECT_FALSE(window.settings.samples_dir);
    EXPECT_FALSE(settings::Settings::read(data.path() / "settings.json").samples_dir);
}

TEST(UpdatesRow, StateTexts) {
    using kelvane_ui::theme::Role;
    using updates::Check;
    const updates::Release newer{"1.3.0", "2026-12-01", "https://kelvane.com/r"};
    const updates::Release same{"1.2.0", "", "https://kelvane.com/r"};
    // `newer` is handed in beside the check: a check that found 1.2.0 with nothing newer gives "Up
    // to date". `off` wins over "Not checked yet", and a failure's own message is passed on as it
    // is.
    const struct {
        Check check;
        std::optional<updates::Release> newer;
        bool off;
        std::string text;
        Role role;
    } cases[] = {
        {{Check::Kind::checked, newer, {}}, newer, false, "Version 1.3.0 is out", Role::accent},
        {{}, std::nullopt, true, "The check is off", Role::muted},
        {{}, std::nullopt, false, "Not checked yet", Role::muted},
        {{Check::Kind::checking, std::nullopt, {}},
         std::nullopt,
         false,
         "Asking kelvane.com…",
         Role::muted},
        {{Check::Kind::checked, std::nullopt, {}},
         std::nullopt,
         false,
         "No version on kelvane.com yet",
         Role::muted},
        {{Check::Kind::checked, same, {}}, std::nullopt, false, "Up to date", Role::value},
        {{Check::Kind::failed, std::nullopt, "Couldn't reach kelvane.com"},
         std::nullopt,
         false,
         "Couldn't reach kelvane.com",
         Role::muted},
    };
    for (const auto& c : cases) {
        const auto [text, role] = update_state_text(c.check, c.newer, c.off);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(role, c.role) << c.text;
    }
}
