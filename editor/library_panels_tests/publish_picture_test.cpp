// The picture published with a patch: how often it is redrawn, and when it is
// too large to go with the patch.

#include "frame/editor_fixture.hpp"
#include "kelplugin/editor/publish_picture.hpp"

#include <stb_image.h>

#include <random>

namespace {

namespace gui = kelvane_ui::gui;
namespace snapshot = kelvane_ui::snapshot;
namespace editor = kelplugin::editor;

TEST(PublishPicture, AUiThatKeepsAskingIsRedrawnSixtyTimesAtMost) {
    const struct {
        bool asks;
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
        if (c.asks)
            EXPECT_EQ(passes, c.most_passes);
        else
            EXPECT_LE(passes, c.most_passes);
    }
}

snapshot::Picture picture(bool noise) {
    snapshot::Picture p{1600, 900, std::vector<std::uint8_t>(std::size_t{1600} * 900 * 3, 40)};
    if (noise) {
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
    const auto png = editor::publishing_picture(*params, shared, window->settings.layout);
    ASSERT_TRUE(png);
    EXPECT_LE(png->size(), editor::largest_picture);
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(
        stbi_info_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &channels));
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 900);
    EXPECT_EQ(channels, 3);
}

} // namespace
