// What the cards show, as drawn: the settings card's developer switch and the
// about card's update switch at size 11, the update switch clear of the
// licence line under it, and the notes hint in `faint` at size 11.

#include "../role_ink.hpp"
#include "editor_fixture.hpp"

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;
namespace snapshot = kelvane_ui::snapshot;
namespace widgets = kelvane_ui::widgets;
using theme::Role;

class Shown : public kel_test::EditorTest {
protected:
    static constexpr gui::Vec2 screen{1200, 700};

    void SetUp() override {
        make();
        step(); // the first frame chooses the look
    }
    snapshot::Picture picture() { return EditorTest::picture(screen); }
    role_ink::Ink ink(Role role) { return EditorTest::ink(role, screen); }
    // The content rectangle of a card as the editor places it on the screen.
    static gui::Rect card_inner(std::string_view id, gui::Vec2 size, std::string_view title) {
        snapshot::Snapshot snap(screen.x, screen.y, 1);
        gui::Rect inner;
        snap.run({}, [&](gui::Ui& ui) {
            inner = widgets::card(ui, widgets::card_rect(ui, ui.max_rect(), id, size), title);
        });
        return inner;
    }
    static float width_of(std::string_view text, float size) {
        snapshot::Snapshot snap(8, 8, 1);
        theme::install(snap.context());
        return snap.context().text_size(text, gui::FontId::proportional(size)).x;
    }
};

TEST_F(Shown, TheDeveloperSwitchIsLabelledAtEleven) {
    window->settings_panel.open = true;
    const gui::Rect inner = card_inner("settings", {560, 458}, "Settings");
    const role_ink::Ink text = ink(Role::text);
    // Right of the box, in the row of the switch.
    const auto label = text.bounds(
        {{inner.left() + 104 + 22, inner.top() + 84}, {inner.right(), inner.top() + 108}});
    ASSERT_TRUE(label);
    const float wanted = width_of("Developer mode: load my own unsigned compiled modules", 11);
    EXPECT_NEAR(label->width(), wanted, 4) << "drawn at size " << 11 * label->width() / wanted;
}

TEST_F(Shown, TheUpdateSwitchIsLabelledAtElevenAndClearsTheLicenceLine) {
    window->about_open = true;
    const gui::Rect inner = card_inner("about", {420, 280}, "About");
    const float x = inner.left(), y = inner.top() + 116, right = inner.right();
    const role_ink::Ink text = ink(Role::text);
    const auto label = text.bounds({{x + 80 + 22, y + 18}, {right, y + 46}});
    ASSERT_TRUE(label);
    const float wanted = width_of("Automatically look for updates", 11);
    EXPECT_NEAR(label->width(), wanted, 4) << "drawn at size " << 11 * label->width() / wanted;

    // The box's fill and the label end above the first line of the licence
    // texts (in `muted`), with clear rows between.
    const role_ink::Ink box = ink(Role::button);
    const auto filled = box.bounds({{x + 78, y + 16}, {x + 120, inner.bottom()}});
    ASSERT_TRUE(filled);
    const role_ink::Ink muted = ink(Role::muted);
    const auto lines = muted.bands({{x, y + 16}, {right, inner.bottom()}});
    ASSERT_FALSE(lines.empty());
    const float licence_top = static_cast<float>(lines.front().first);
    EXPECT_LT(std::max(label->bottom(), filled->bottom()), licence_top - 1)
        << "switch down to " << std::max(label->bottom(), filled->bottom()) << ", licence from "
        << licence_top;
}

TEST_F(Shown, TheNotesHintShowsInFaintAtEleven) {
    window->settings.notes_open = true;
    const snapshot::Picture empty = picture();
    window->notes.buffer = " "; // no hint, and nothing else to see
    const snapshot::Picture blank = picture();
    window->notes.buffer.clear();
    const role_ink::Ink hint = role_ink::difference(empty, blank);
    const auto shown = hint.bounds({{0, 0}, screen});
    ASSERT_TRUE(shown) << "the hint is not seen";
    const float wanted = width_of("Notes about this patch: click to write", 11);
    EXPECT_NEAR(shown->width(), wanted, 4) << "drawn at size " << 11 * shown->width() / wanted;
    // Its pixels are those drawn in `faint`.
    const role_ink::Ink faint = ink(Role::faint);
    std::size_t in_hint = 0, faint_too = 0;
    for (std::size_t i = 0; i < hint.mask.size(); ++i) {
        in_hint += hint.mask[i];
        faint_too += hint.mask[i] && faint.mask[i];
    }
    EXPECT_GT(faint_too, in_hint * 9 / 10) << faint_too << " of " << in_hint;
}

} // namespace
