/*
 * Drives the sharing of a patch through editor frames, with a publisher supplied by the test. A
 * test puts a job or a pending choice into the window, steps a frame so the window takes it up,
 * then keeps stepping until the share card holds a result, which is either a shared item or an
 * error text. The site address check and the choice of the modules folder are tested here too.
 */
#include "editor_fixture.hpp"
#include "frame/steps.hpp"
#include "kel_testing/wait.hpp"

namespace {

using kel_test::EditorTest;
namespace editor = kelplugin::editor;
namespace steps = kelplugin::editor::steps;

TEST(SharePage, OnlyPathsOfTheSiteAreShown) {
    const struct {
        const char* page;
        bool shown;
    } cases[] = {{"/library/patches/42", true},
                 {"@evil.example/x", false},
                 {"//evil.example/x", false},
                 {"/a b", false},
                 {"/a\n", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(steps::page_address("https://store.example", c.page).has_value(), c.shown)
            << c.page;
    EXPECT_EQ(*steps::page_address("https://store.example", "/p/1"), "https://store.example/p/1");
}

class PublishTest : public EditorTest {
protected:
    // The publisher is set through the class, not the window, so it would outlast the test along
    // with its references to the test's locals.
    void TearDown() override { editor::share_card::ShareCard::set_publisher(nullptr); }
    // Steps frames between checks. A failed ASSERT leaves only this helper, so callers must check
    // the result again before reading it.
    void wait_for_answer() {
        ASSERT_TRUE(kel_testing::wait_until([&] { return window->share_card.result.has_value(); },
                                            [&] { step(); }));
    }
};

TEST_F(PublishTest, SavedJobPublishesWithAPictureAndReopensTheCard) {
    make();
    step();
    std::optional<kelplugin::library::ShareJob> seen;
    editor::share_card::ShareCard::set_publisher([&](const auto&,
                                                     const kelplugin::library::ShareJob& job,
                                                     auto&) -> editor::share_card::Answer {
        // Copied, since the job is only lent for the call and is examined after the answer.
        seen = job;
        kelplugin::library::SharedItem item;
        item.version = 3;
        item.item.page = "/library/patches/my-patch";
        return item;
    });
    kelplugin::library::ShareJob job;
    job.choice.item = "item-7";
    job.path = data.path() / "My patch.json";
    job.text = "{}";
    // The job carries no picture, so the one the publisher sees must have been added on the way.
    window->share_job = job;
    step();
    EXPECT_TRUE(window->share_card.open);
    // The title is the file's name without its extension: "My patch.json" gives "My patch".
    EXPECT_EQ(window->share_card.title, "My patch");
    window->share_card.open = false; // closed while publishing
    wait_for_answer();
    ASSERT_TRUE(window->share_card.result);
    EXPECT_TRUE(window->share_card.open);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(seen->picture);
    EXPECT_EQ((std::vector<std::uint8_t>(seen->picture->begin(), seen->picture->begin() + 4)),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    const auto& item = std::get<kelplugin::library::SharedItem>(*window->share_card.result);
    EXPECT_EQ(steps::published_line(window->share_card, item),
              "Version 3 of “My patch” is in the Community Library.");
}

TEST_F(PublishTest, ErrorsShowAsText) {
    make();
    step();
    editor::share_card::ShareCard::set_publisher(
        [](const auto&, const auto&, auto&) -> editor::share_card::Answer {
            return rovivev::fail(kelplugin::library::Error::signed_out());
        });
    // An empty job is enough, as this publisher fails without reading it.
    window->share_job = kelplugin::library::ShareJob{};
    step();
    wait_for_answer();
    ASSERT_TRUE(window->share_card.result);
    EXPECT_EQ(std::get<std::string>(*window->share_card.result),
              "Sign in to kelvane.com first (you were signed out).");
}

TEST_F(PublishTest, CancelledSaveDropsThePublishChoice) {
    make();
    step();
    // The choice waits here while the save dialog is up; cancelling must clear it without making a
    // job.
    window->pending_share = kelplugin::library::ShareChoice{};
    window->browser.dialog.start(
        [] { return editor::browser::Dialog{editor::browser::dialog::Cancelled{}}; });
    ASSERT_TRUE(kel_testing::wait_until([&] { return !window->browser.dialog.pending(); },
                                        [&] { step(); }));
    EXPECT_FALSE(window->pending_share);
    EXPECT_FALSE(window->share_job);
}

TEST_F(EditorTest, ChoosingTheDefaultFolderStoresNone) {
    make();
    step();
    // The default folder comes first, so the second case also shows a folder being stored after
    // none was.
    const struct {
        std::filesystem::path chosen;
        bool stored;
    } cases[] = {{data.path() / "modules", false}, {data.path() / "elsewhere", true}};
    for (const auto& c : cases) {
        window->settings_panel.open = true;
        window->settings_panel.choosing = kelplugin::editor::settings_panel::Folder::Modules;
        window->settings_panel.folder_task.start(
            [p = c.chosen] { return kelplugin::dialogs::Picked{p}; });
        ASSERT_TRUE(kel_testing::wait_until(
            [&] { return !window->settings_panel.folder_task.pending(); }, [&] { step(); }));
        EXPECT_EQ(saved().modules_dir.has_value(), c.stored);
    }
}

} // namespace
