// All 48 panel button pictograms on one sheet, at a small button's size and a
// large one's, drawn off screen and held against the reviewed golden.

#include "golden.hpp"

#include "kelplugin/editor/icons.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <gtest/gtest.h>

namespace {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;

TEST(IconSheet, MatchesTheGolden) {
    constexpr int columns = 12;
    const gui::Vec2 small{20, 14}, large{40, 40};
    const float small_rows = 4 * 22, width = columns * 48 + 8, height = small_rows + 4 * 48 + 16;
    kelvane_ui::snapshot::Snapshot snap(width, height, 2);
    const auto picture = snap.run({}, [&](gui::Ui& ui) {
        const gui::Painter p = ui.painter();
        for (int kind = 0; kind < kelplugin::editor::icons::icon_count; ++kind) {
            const float col = static_cast<float>(kind % columns),
                        row = static_cast<float>(kind / columns);
            const auto k = static_cast<std::uint8_t>(kind);
            const gui::Rect a = gui::Rect::from_min_size({4 + col * 48, 4 + row * 22}, small);
            const gui::Rect b =
                gui::Rect::from_min_size({4 + col * 48, small_rows + 12 + row * 48}, large);
            for (const gui::Rect& r : {a, b}) {
                p.rect_filled(r, 3, theme::color(theme::Role::button));
                kelplugin::editor::icons::draw(p, r, k, theme::color(theme::Role::text_button));
            }
        }
    });
    editor_test::matches_golden(picture, "icon_sheet.png");
}

} // namespace
