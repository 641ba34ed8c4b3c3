/*
 * Renders an editor UI to pixels through a detached host, with no window on screen. One test uses
 * a UI that paints nothing, to pin down the picture's size, byte layout and background; the other
 * renders the real editor and samples one pixel.
 */
#include "editor_fixture.hpp"
#include "kelplugin/editor/detached_host.hpp"
#include "kelplugin/editor/publish_picture.hpp"

namespace {

using kel_test::EditorTest;
namespace editor = kelplugin::editor;

// Paints nothing and counts its passes, so a case can tell that one picture takes exactly one.
struct Blank final : kelplugin::EditorUi {
    int passes = 0;
    void ui(kelvane_ui::gui::Ui&, kelplugin::HostContext&) override { ++passes; }
};

TEST(Screenshot, SizeIsTheFloorOfSizeTimesScale) {
    auto params = std::make_shared<kelplugin::KelParams>();
    editor::DetachedHost host(params);
    // Fractions are dropped: 1201 x 601 at 1.5 is 1801.5 x 901.5, giving 1801 x 901. At 0.0001
    // both sides fall to 0 and there is no picture.
    const struct {
        kelplugin::WindowSize size;
        float scale;
        std::optional<kelplugin::WindowSize> pixels;
    } cases[] = {
        {{1200, 600}, 1.25f, kelplugin::WindowSize{1500, 750}},
        {{1201, 601}, 1.5f, kelplugin::WindowSize{1801, 901}},
        {{1200, 600}, 0.0001f, std::nullopt},
    };
    for (const auto& c : cases) {
        Blank blank;
        const auto shot = editor::screenshot(blank, host, c.size, c.scale);
        ASSERT_EQ(shot.has_value(), c.pixels.has_value());
        if (!shot)
            continue;
        EXPECT_EQ(blank.passes, 1);
        EXPECT_EQ(shot->width, c.pixels->width);
        EXPECT_EQ(shot->height, c.pixels->height);
        EXPECT_EQ(shot->pixels.size(), std::size_t{4} * shot->width * shot->height);
        // Nothing painted: the cleared target shows.
        EXPECT_EQ((std::vector<std::uint8_t>(shot->pixels.begin(), shot->pixels.begin() + 4)),
                  (std::vector<std::uint8_t>{31, 31, 36, 255}));
    }
}

TEST_F(EditorTest, ScreenshotOfTheEditorPaintsItsWindowColour) {
    make();
    editor::DetachedHost detached(params);
    const auto shot = editor::screenshot(*window, detached, {1200, 600}, 1.0f);
    ASSERT_TRUE(shot);
    const auto window_colour =
        kelvane_ui::theme::straight(kelvane_ui::theme::color(kelvane_ui::theme::Role::window));
    // Four bytes a pixel, row by row; at scale 1 a row is 1200 pixels, so this is column 600 of
    // row 590.
    const std::size_t i = (std::size_t{590} * 1200 + 600) * 4; // bottom middle, empty
    EXPECT_EQ(shot->pixels[i], window_colour[0]);
    EXPECT_EQ(shot->pixels[i + 2], window_colour[2]);
}

} // namespace
