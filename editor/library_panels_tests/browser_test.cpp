// The patch browser's numbering, loads, card input, and the writer that
// every save goes through.

#include "frame/editor_fixture.hpp"
#include "frame/steps.hpp"
#include "kelplugin/editor/search/query.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelplugin/factory.hpp"
#include "kelplugin/files.hpp"

#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace browser = kelplugin::editor::browser;
using kelplugin::settings::PatchBank;
using kelvane_ui::testing::FrameDriver;

TEST(Capitalized, UpperCasesTheFirstCharacterFully) {
    using kelplugin::editor::search::capitalized;
    EXPECT_EQ(capitalized("modern"), "Modern");
    EXPECT_EQ(capitalized(""), "");
    // The capital of "ß" is two letters, so the result can have more characters than the input.
    // The rest of the text is kept as it is, as "éTUDE" shows.
    EXPECT_EQ(capitalized("ßa"), "SSa");
    EXPECT_EQ(capitalized("éTUDE"), "ÉTUDE");
}

TEST(WriteOver, WritesThroughLinksKeepsTheModeAndLeavesNoPartOnFailure) {
    kel_test::TempDir dir;
    const fs::path real = dir.path() / "real.json";
    std::ofstream(real) << "old";
    ::chmod(real.c_str(), 0640);
    // The save below goes to the link. It must change the file behind it, leave the link a link
    // and keep the mode 0640; simply renaming a new file over the link's name would replace the
    // link.
    fs::create_symlink(real, dir.path() / "link.json");
    std::string error;
    ASSERT_TRUE(kelplugin::editor::steps::write_over(dir.path() / "link.json", "new", error))
        << error;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
    EXPECT_EQ(kelplugin::read_file(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ASSERT_TRUE(kelplugin::editor::steps::write_over(dir.path() / "fresh.json", "x", error));
    EXPECT_EQ(kelplugin::read_file(dir.path() / "fresh.json"), "x");

    // A folder in the way: the write fails, the log says so and no temporary
    // file is left.
    kel_test::TempDir logs;
    // The log lies in a folder of its own so that it isn't counted among the files below.
    kel_test::ScopedEnv log("KELVANE_LOG_FILE", (logs.path() / "log.txt").string());
    fs::create_directory(dir.path() / "taken.json");
    EXPECT_FALSE(kelplugin::editor::steps::write_over(dir.path() / "taken.json", "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kelplugin::read_file(logs.path() / "log.txt"),
              "Warning: Couldn't save the patch to " + (dir.path() / "taken.json").string() + ": " +
                  error + "\n");
    // Counts every entry left in the folder, so a leftover temporary file would make it five.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 4u); // real, link, fresh, taken
}

class BrowserTest : public kel_test::EditorTest {
protected:
    // Bundles the fixture's parameters, shared state, host and settings, which the browser's load
    // calls need.
    browser::Editor editor() { return {*params, shared, host, window->settings}; }
    // The card's inner rectangle, as the browser lays it out.
    kelvane_ui::gui::Rect inner() const {
        // The card is 860 by 480, centred at x 600 and midway between the browser's top and 600.
        // Insets of 24 at the sides, 46 above and 20 below leave 812 by 414. The clicks below are
        // placed from this, so it must change along with the card's layout.
        const float top = window->browser.top;
        const kelvane_ui::gui::Vec2 c{600, (top + 600) / 2};
        return {{c.x - 430 + 24, c.y - 240 + 46}, {c.x + 430 - 24, c.y + 240 - 20}};
    }
};

TEST_F(BrowserTest, RowsAreNumberedFactoryFirstAndLoadByNumber) {
    make();
    auto e = editor();
    browser::Browser& b = window->browser;
    EXPECT_EQ(browser::Browser::list(0).size(), kelplugin::factory_count);
    // Three files make 17 rows, so there are 14 factory patches, numbered 0 to 13. Row 16 is then
    // file 16 - 14 = 2.
    const auto rows = browser::Browser::list(3);
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[13], (browser::Row{browser::Row::Kind::factory, 13}));
    EXPECT_EQ(rows[16], (browser::Row{browser::Row::Kind::file, 2}));

    const auto table = kelplugin::factory_patches();
    EXPECT_EQ(b.current(table[8].name, std::nullopt), 8u);
    EXPECT_FALSE(b.current("no such name", std::nullopt));
    // No user file is listed yet, so 14 is one past the last row. The same number loads "a"
    // further down, once the folder has been read.
    EXPECT_EQ(b.load_entry(14, e), (kelplugin::editor::Message{"No such patch", true}));
    EXPECT_EQ(b.load_entry(2, e).text, "Loaded " + std::string(table[2].name));

    kel_test::TempDir folder;
    rovivev::patch::Patch patch;
    std::ofstream(folder.path() / "a.json") << patch.to_json();
    std::ofstream(folder.path() / "b.json") << "not a patch";
    b.folder = folder.path();
    b.rescan();
    // The folder is read by a job, so frames have to run until its entries arrive.
    ASSERT_TRUE(frames_until([&] { return b.entries.size() == 2; }));
    ASSERT_EQ(b.entries.size(), 2u);
    // "b.json" is the second file, so its row is 14 + 1 = 15. It is listed although it holds no
    // patch; that shows only when it is loaded.
    EXPECT_EQ(b.current("b", folder.path() / "b.json"), 15u);
    EXPECT_FALSE(b.current("c", folder.path() / "c.json"));
    const auto failed = b.load_entry(15, e);
    EXPECT_TRUE(failed.is_error);
    EXPECT_TRUE(failed.text.starts_with("Couldn't load: ")) << failed.text;
    EXPECT_EQ(b.load_entry(14, e), (kelplugin::editor::Message{"Loaded a", false}));

    // The folder goes: a rescan empties the list and says so.
    fs::remove_all(folder.path());
    b.rescan();
    // Waits for the walk itself to end, as the test is after what it leaves behind: no entries,
    // and `listed` unset.
    ASSERT_TRUE(frames_until([&] { return !b.walk.pending(); }));
    EXPECT_TRUE(b.entries.empty());
    EXPECT_FALSE(b.listed);
}

TEST_F(BrowserTest, CardTabsSearchAndEnter) {
    make();
    step();
    window->browser.toggle(window->settings);
    step();
    step();
    const auto r = inner();
    // The "User" tab: chosen, and kept in the settings.
    const kelvane_ui::gui::Vec2 user{r.left() + 60, r.top() + 40 + 30 + 13};
    step({FrameDriver::move(user)});
    step(FrameDriver::click(user));
    EXPECT_EQ(window->browser.source, PatchBank::user);
    EXPECT_EQ(saved().patch_bank, PatchBank::user);

    // Back on "Factory": a search and Enter load the first row shown.
    const kelvane_ui::gui::Vec2 factory{r.left() + 60, r.top() + 40 + 13};
    step({FrameDriver::move(factory)});
    step(FrameDriver::click(factory));
    EXPECT_EQ(saved().patch_bank, PatchBank::factory);
    // The whole name is typed, so that this patch is the first row shown and Enter loads it.
    const std::string name(kelplugin::factory_patches()[5].name);
    const kelvane_ui::gui::Vec2 box{r.left() + 70, r.top() + 18};
    // The click gives the search box the keyboard, without which the typed text wouldn't reach it.
    step(FrameDriver::click(box));
    step({FrameDriver::text(name)});
    step({FrameDriver::key(kelvane_ui::gui::Key::Enter, true),
          FrameDriver::key(kelvane_ui::gui::Key::Enter, false)});
    step();
    ASSERT_TRUE(window->status);
    EXPECT_EQ(window->status->text, "Loaded " + name);
    EXPECT_TRUE(window->browser.open) << "loading keeps the card open";

    // Escape in the search box empties it and closes the card.
    step(FrameDriver::click(box));
    // One press of Escape has to do both: empty the search and close the card.
    step({FrameDriver::key(kelvane_ui::gui::Key::Escape, true),
          FrameDriver::key(kelvane_ui::gui::Key::Escape, false)});
    step();
    EXPECT_FALSE(window->browser.open);
    EXPECT_EQ(window->browser.search, "");
}

} // namespace
