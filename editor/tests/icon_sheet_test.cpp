// All 48 panel button pictograms on one sheet, at a small button's size and a
// large one's, drawn off screen and held against the reviewed golden.

#include "golden.hpp"

#include "kelplugin/editor/icons.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;

// A change that a person would see, made to one icon of the sheet.
struct Altered {
    int kind = -1;
    float moved_by = 0;
    std::optional<theme::Role> colour;
};

kelvane_ui::snapshot::Picture sheet(const Altered& altered = {}) {
    constexpr int columns = 12;
    const gui::Vec2 small{20, 14}, large{40, 40};
    const float small_rows = 4 * 22, width = columns * 48 + 8, height = small_rows + 4 * 48 + 16;
    kelvane_ui::snapshot::Snapshot snap(width, height, 2);
    return snap.run({}, [&](gui::Ui& ui) {
        const gui::Painter p = ui.painter();
        for (int kind = 0; kind < kelplugin::editor::icons::icon_count; ++kind) {
            const float col = static_cast<float>(kind % columns),
                        row = static_cast<float>(kind / columns);
            const auto k = static_cast<std::uint8_t>(kind);
            const gui::Rect a = gui::Rect::from_min_size({4 + col * 48, 4 + row * 22}, small);
            const gui::Rect b =
                gui::Rect::from_min_size({4 + col * 48, small_rows + 12 + row * 48}, large);
            const bool this_one = kind == altered.kind;
            for (const gui::Rect& r : {a, b}) {
                p.rect_filled(r, 3, theme::color(theme::Role::button));
                const float dx = this_one ? altered.moved_by : 0;
                const gui::Rect glyph = gui::Rect::from_min_size({r.min.x + dx, r.min.y}, r.size());
                const theme::Role role =
                    this_one && altered.colour ? *altered.colour : theme::Role::text_button;
                kelplugin::editor::icons::draw(p, glyph, k, theme::color(role));
            }
        }
    });
}

TEST(IconSheet, MatchesTheGolden) {
    editor_test::matches_golden(sheet(), "icon_sheet.png");
}

// The comparison lets pass what differs between machines but not a change a
// person would see: an icon one device pixel aside (half a point at scale 2), or drawn in another
// colour, fails.
TEST(IconSheet, TheComparisonCatchesAVisibleChange) {
    if (editor_test::updating_goldens())
        GTEST_SKIP() << "writing goldens";
    const struct {
        const char* what;
        Altered altered;
    } cases[] = {
        {"one icon a device pixel to the right", {7, 0.5f, std::nullopt}},
        {"one icon in the accent colour", {20, 0, theme::Role::accent}},
    };
    for (const auto& c : cases) {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            editor_test::matches_golden(sheet(c.altered), "icon_sheet.png");
        }
        EXPECT_EQ(failures.size(), 1) << c.what;
    }
}

} // namespace
