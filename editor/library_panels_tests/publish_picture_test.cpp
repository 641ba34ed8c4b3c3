// The picture published with a patch: how often it is redrawn, when it is too
// large to go with the patch, and the look it is drawn in.

#include "frame/editor_fixture.hpp"
#include "kelplugin/editor/publish_picture.hpp"
#include "kelplugin/editor/share_card.hpp"

#include "kel_testing/wait.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <memory>
#include <random>

namespace {

namespace gui = kelvane_ui::gui;
namespace snapshot = kelvane_ui::snapshot;
namespace editor = kelplugin::editor;

// A UI that asks for a repaint in every pass would never settle without a limit, so settled() has
// to stop by itself.
TEST(PublishPicture, AUiThatKeepsAskingIsRedrawnSixtyTimesAtMost) {
    const struct {
        bool asks;
        // The first pass is not a redraw, hence the 1 added to the limit.
        int most_passes;
    } cases[] = {{true, 1 + editor::most_redraws}, {false, 3}};
    for (const auto& c : cases) {
        snapshot::Snapshot snap(64, 36, 1.25f);
        int passes = 0;
        editor::settled(snap, [&](gui::Ui& ui) {
            ++passes;
            if (c.asks)
                ui.ctx().request_repaint();
        });
        // The UI that keeps asking must use up the limit exactly. For the quiet one only an upper
        // bound is set.
        if (c.asks)
            EXPECT_EQ(passes, c.most_passes);
        else
            EXPECT_LE(passes, c.most_passes);
    }
}

// Raw, the picture takes 1600 × 900 × 3 = 4,320,000 bytes, about four times the limit of one
// mebibyte. Noise stays near that size as a PNG, while a single grey shrinks to very little.
snapshot::Picture picture(bool noise) {
    snapshot::Picture p{1600, 900, std::vector<std::uint8_t>(std::size_t{1600} * 900 * 3, 40)};
    if (noise) {
        // A fixed seed gives the same bytes in each run, so the size of the PNG doesn't vary.
        std::mt19937 random(7);
        for (auto& byte : p.rgb)
            byte = static_cast<std::uint8_t>(random());
    }
    return p;
}

TEST(PublishPicture, APngOverOneMebibyteIsDropped) {
    EXPECT_FALSE(editor::publishable_png(picture(true))) << "noise does not compress";
    const auto png = editor::publishable_png(picture(false));
    ASSERT_TRUE(png);
    EXPECT_LE(png->size(), editor::largest_picture);
}

using PublishingPicture = kel_test::EditorTest;

TEST_F(PublishingPicture, IsAnRgbPngOf1600By900) {
    make();
    ASSERT_TRUE(kelplugin::load_factory(*params, shared, host, 1));
    const auto png = editor::publishing_picture(*params, shared, window->settings.layout,
                                                kelvane_ui::theme::Theme::matrix());
    ASSERT_TRUE(png);
    EXPECT_LE(png->size(), editor::largest_picture);
    int w = 0, h = 0, channels = 0;
    // This reads the size and channel count from the PNG's header without decoding the pixels.
    // Three channels mean that the file itself has no alpha.
    ASSERT_TRUE(
        stbi_info_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &channels));
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 900);
    EXPECT_EQ(channels, 3);
}

// Published from a window in the Paper look with a background picture over
// its areas (one red pixel, stretched): the picture is drawn on the share
// task's thread in that look, with that picture.
TEST_F(PublishingPicture, IsDrawnInTheWindowsLookWithItsBackground) {
    make();
    ASSERT_TRUE(kelplugin::load_factory(*params, shared, host, 1));
    step();
    const std::uint8_t red[] = {255, 0, 0};
    const std::string backdrop = (data.path() / "red.png").string();
    ASSERT_TRUE(stbi_write_png(backdrop.c_str(), 1, 1, 3, red, 3));
    kelvane_ui::theme::Theme paper = *kelvane_ui::theme::Theme::built_in_named("Paper");
    kelvane_ui::theme::Background background;
    background.image = backdrop;
    paper.background = background;
    {
        // apply_here() is not told which window it is for; the scope around it names the look that
        // takes the theme. The block ends the scope before the window is stepped again.
        kelvane_ui::theme::WindowLook::Scope scope(window->look);
        kelvane_ui::theme::apply_here(paper);
    }
    std::optional<std::vector<std::uint8_t>> picture;
    // The publisher runs on another thread. It writes `picture` first and sets this flag last, so
    // once the test reads true, the picture is complete and may be read without a lock.
    std::atomic<bool> asked = false;
    // This takes the place of the real publishing: it keeps the job's picture and answers with an
    // empty item, which counts as success.
    editor::share_card::ShareCard::set_publisher([&](const auto&,
                                                     const kelplugin::library::ShareJob& job,
                                                     auto&) -> editor::share_card::Answer {
        picture = job.picture;
        asked = true;
        return kelplugin::library::SharedItem{};
    });
    // The job is set without a picture. The steps that follow start the share, and the picture
    // must have been added by the time the publisher sees the job.
    window->share_job = kelplugin::library::ShareJob{};
    ASSERT_TRUE(kel_testing::wait_until([&] { return asked.load(); }, [&] { step(); }));
    // The publisher is static and refers to locals of this test, so it must be taken out before
    // they go.
    editor::share_card::ShareCard::set_publisher(nullptr);
    ASSERT_TRUE(picture);
    int w = 0, h = 0, channels = 0;
    // The last argument asks for three channels, so each pixel takes three bytes here whatever the
    // file holds. The buffer belongs to stb_image and must be released by its own function.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgb(
        stbi_load_from_memory(picture->data(), static_cast<int>(picture->size()), &w, &h, &channels,
                              3),
        stbi_image_free);
    ASSERT_TRUE(rgb);
    ASSERT_EQ(w, 1600);
    const auto panel_colour = kelvane_ui::theme::straight(
        kelvane_ui::theme::gui_color(paper[kelvane_ui::theme::Role::panel]));
    // The margins around the areas show the look's panel colour, as the window does.
    for (auto [x, y] : {std::pair{3, 450}, std::pair{1596, 450}, std::pair{800, 897}}) {
        // Rows are 1600 pixels of three bytes. The point (3, 450) is pixel 450 × 1600 + 3 =
        // 720,003 and starts at byte 2,160,009.
        const stbi_uc* p = rgb.get() + 3 * (static_cast<std::size_t>(y) * 1600 + x);
        EXPECT_NEAR(p[0], panel_colour[0], 2) << x << "," << y;
        EXPECT_NEAR(p[1], panel_colour[1], 2) << x << "," << y;
        EXPECT_NEAR(p[2], panel_colour[2], 2) << x << "," << y;
    }
    std::size_t red_pixels = 0;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (std::size_t i = 0; i < pixels; ++i) {
        const stbi_uc* p = rgb.get() + 3 * i;
        // The comparison adds 1 for a pixel that is clearly red and 0 for others.
        red_pixels += p[0] > 200 && p[1] < 60 && p[2] < 60;
    }
    // A tenth is 144,000 pixels. A background drawn at its own size of one pixel, or not at all,
    // would come nowhere near it.
    EXPECT_GT(red_pixels, pixels / 10) << "the background picture in the areas";
}

} // namespace
