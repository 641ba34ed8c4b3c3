// The pulsing ring that MIDI learn draws around its target, as the whole
// editor frame draws it: a learn target set through the patch view shows as
// a ring of drawn pixels around that macro dial or module knob, and nowhere
// else in the play view's dials or the canvas.

#include "editor_fixture.hpp"

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <cmath>
#include <cstdlib>

namespace {

namespace gui = kelvane_ui::gui;
using kelplugin::editor::patch::Action;
using rovivev::patch::ParamRef;

class LearnRing : public kel_test::EditorTest {
protected:
    kelvane_ui::snapshot::Snapshot snap{1200, 600, 1.0f};

    void SetUp() override { make(); }

    kelvane_ui::snapshot::Picture picture() {
        kelvane_ui::snapshot::Picture p;
        for (int pass = 0; pass < 3; ++pass)
            p = snap.run({}, [&](gui::Ui& ui) { window->ui(ui, host); });
        return p;
    }
    void learn(ParamRef target) {
        window->patch_view.apply(Action{Action::LearnTarget{target}}, shared, 0.0);
    }
    void stop() { window->patch_view.learning.reset(); }

    // The smallest rectangle of whole pixels inside `within` whose colour
    // differs between the two pictures.
    static std::optional<gui::Rect> changed(const kelvane_ui::snapshot::Picture& a,
                                            const kelvane_ui::snapshot::Picture& b,
                                            gui::Rect within) {
        std::optional<gui::Rect> box;
        const auto x0 = static_cast<std::uint32_t>(std::max(within.left(), 0.0f));
        const auto y0 = static_cast<std::uint32_t>(std::max(within.top(), 0.0f));
        const auto x1 = std::min(static_cast<std::uint32_t>(within.right()), a.width);
        const auto y1 = std::min(static_cast<std::uint32_t>(within.bottom()), a.height);
        for (std::uint32_t y = y0; y < y1; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::size_t i = (std::size_t{y} * a.width + x) * 3;
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d = std::max(d, std::abs(int{a.rgb[i + c]} - int{b.rgb[i + c]}));
                if (d <= 24)
                    continue;
                const gui::Vec2 lo{float(x), float(y)};
                const gui::Vec2 hi{float(x + 1), float(y + 1)};
                box = box ? gui::Rect{{std::min(box->min.x, lo.x), std::min(box->min.y, lo.y)},
                                      {std::max(box->max.x, hi.x), std::max(box->max.y, hi.y)}}
                          : gui::Rect{lo, hi};
            }
        return box;
    }
    static bool inside(gui::Rect outer, gui::Rect r) { return outer.intersect(r) == r; }
    // The ring lies 2 points outside the rectangle, 2 points wide; its
    // faint smoothed edge may fall under the threshold.
    static void rings(gui::Rect box, gui::Rect target) {
        EXPECT_NEAR(box.left(), target.left() - 3, 2);
        EXPECT_NEAR(box.top(), target.top() - 3, 2);
        EXPECT_NEAR(box.right(), target.right() + 3, 2);
        EXPECT_NEAR(box.bottom(), target.bottom() + 3, 2);
    }
};

TEST_F(LearnRing, AroundTheMacroDialThatWaits) {
    step();
    ASSERT_TRUE(window->placed.play);
    const gui::Rect section = (*window->placed.play)[0];
    const gui::Rect inner{
        {section.left() + 12, section.top() + kelvane_ui::widgets::section_head()},
        {section.right() - 12, section.bottom() - 10}};
    const gui::Vec2 cell = kelvane_ui::widgets::knob_cell();
    const float gx = (inner.width() - 8 * cell.x) / 9;
    const float gy = (inner.height() - 2 * cell.y) / 3;
    // Dial 10 (index 9): second row, second column.
    const gui::Rect dial = gui::Rect::from_min_size(
        {inner.left() + gx + (cell.x + gx), inner.top() + gy + (cell.y + gy)}, cell);

    const auto idle = picture();
    learn(ParamRef::macro(9));
    const auto waiting = picture();
    // Below the heading, where the prompt goes.
    const auto box = changed(idle, waiting, {{section.left(), inner.top()}, section.max});
    ASSERT_TRUE(box) << "no ring drawn";
    rings(*box, dial);

    stop();
    EXPECT_FALSE(changed(idle, picture(), {{section.left(), inner.top()}, section.max}));
}

TEST_F(LearnRing, AroundTheModuleKnobThatWaits) {
    window->show_patch = true;
    step();
    step();
    auto& view = window->patch_view;
    ASSERT_TRUE(view.patch);
    ASSERT_TRUE(view.area_rects[0]);
    const gui::Rect area = *view.area_rects[0];
    (void)picture();
    const gui::Vec2 origin = area.min + gui::Vec2{10, 10} - view.scroll[0];
    const auto panels = kelplugin::editor::canvas::placed_panels(
        *view.patch, kelplugin::editor::patch::layout(*view.patch, rovivev::patch::Area::voice),
        origin, view.zoom);
    // A knob whose ring fits on its panel.
    std::optional<std::pair<std::uint32_t, std::uint64_t>> knob;
    gui::Rect knob_rect;
    for (const auto& p : panels) {
        for (const auto& k : p.ports.knobs) {
            const gui::Rect r{p.rect.min + gui::Vec2{k.rect.left, k.rect.top} * view.zoom,
                              p.rect.min + gui::Vec2{k.rect.right, k.rect.bottom} * view.zoom};
            if (!knob && inside(p.rect.shrink(4), r) && inside(area, r)) {
                knob = {p.module->id, k.param};
                knob_rect = r;
            }
        }
    }
    ASSERT_TRUE(knob) << "the default patch has a knob in view";

    const auto idle = picture();
    learn(ParamRef::module(knob->first, knob->second));
    const auto waiting = picture();
    const auto box = changed(idle, waiting, area);
    ASSERT_TRUE(box) << "no ring drawn";
    rings(*box, knob_rect);
}

} // namespace
