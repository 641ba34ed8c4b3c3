// The look's background picture in a real area frame: drawn under the panels
// with the look's opacity, and a missing file reported once.

#include "kel_testing/wait.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/log.hpp"

#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"

#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace kelplugin::editor::patch;
namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;
namespace snapshot = kelvane_ui::snapshot;
namespace fs = std::filesystem;

namespace {

struct AreaBackdrop : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("kel-area-backdrop-" + std::to_string(::getpid()));
    theme::Theme before = theme::current();
    snapshot::Snapshot snap{200, 100, 1};
    PatchView v;
    std::vector<Action> actions;
    std::vector<KnobTurn> edits;

    AreaBackdrop() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        v.patch.emplace();
    }
    ~AreaBackdrop() override {
        theme::apply_here(before);
        ::unsetenv(kelplugin::log_file_variable);
        fs::remove_all(dir);
    }
    void look_with(const fs::path& image, float opacity) {
        theme::Theme t = before;
        theme::Background b;
        b.image = image.string();
        b.opacity = opacity;
        t.background = b;
        theme::apply_here(t);
    }
    snapshot::Picture frame() {
        return snap.run({}, [&](gui::Ui& ui) {
            v.area_canvas(ui, {{0, 0}, {200, 100}}, Area::voice, false, false, 0, actions, edits);
        });
    }
    std::array<std::uint8_t, 3> at(const snapshot::Picture& p, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
        return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
    }
};

TEST_F(AreaBackdrop, APictureLiesOverTheFillWithTheLooksOpacity) {
    const std::uint8_t red[] = {255, 0, 0};
    const fs::path png = dir / "red.png";
    stbi_write_png(png.c_str(), 1, 1, 3, red, 3);
    const std::array<std::uint8_t, 3> plain = at(frame(), 20, 80);
    look_with(png, 0.5f);
    ASSERT_TRUE(
        kel_testing::wait_until([&] { return v.backdrop.texture.valid(); }, [&] { frame(); }));
    const snapshot::Picture pic = frame();
    // Half red over the area's own fill, in every corner of the covered area.
    for (auto [x, y] : {std::pair{20, 80}, std::pair{180, 20}}) {
        const auto got = at(pic, x, y);
        EXPECT_NEAR(got[0], 128 + plain[0] / 2, 3);
        EXPECT_NEAR(got[1], plain[1] / 2, 3);
        EXPECT_NEAR(got[2], plain[2] / 2, 3);
    }
}

// A picture over eight times the area's size, a checkerboard of single pixels:
// shrunk into the area it is an even grey, without the black and white
// specks that move when the view moves.
TEST_F(AreaBackdrop, ALargePictureShrunkToTheAreaIsAnEvenGrey) {
    constexpr int w = 1700, h = 850;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y * w + x)] = (x + y) % 2 ? 255 : 0;
    const fs::path png = dir / "checks.png";
    stbi_write_png(png.c_str(), w, h, 1, px.data(), w);
    look_with(png, 1);
    ASSERT_TRUE(
        kel_testing::wait_until([&] { return v.backdrop.texture.valid(); }, [&] { frame(); }));
    const snapshot::Picture pic = frame();
    // Above and below the empty area's hint in its middle.
    int lightest = 0, darkest = 255;
    for (int y : {10, 14, 18, 22, 26, 30, 70, 74, 78, 82, 86, 90})
        for (int x = 20; x < 180; x += 3) {
            lightest = std::max<int>(lightest, at(pic, x, y)[0]);
            darkest = std::min<int>(darkest, at(pic, x, y)[0]);
        }
    EXPECT_NEAR(lightest, 128, 12);
    EXPECT_NEAR(darkest, 128, 12);
}

TEST_F(AreaBackdrop, AMissingFileIsLoggedOnce) {
    const fs::path log = dir / "log.txt";
    ::setenv(kelplugin::log_file_variable, log.c_str(), 1);
    look_with(dir / "none.png", 1);
    ASSERT_TRUE(
        kel_testing::wait_until([&] { return v.backdrop.failed.has_value(); }, [&] { frame(); }));
    for (int i = 0; i < 100; ++i)
        frame();
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string line =
        "The theme's background " + (dir / "none.png").string() + ": No such file or directory\n";
    EXPECT_EQ(text, line);
    EXPECT_FALSE(v.backdrop.texture.valid());
}

} // namespace
