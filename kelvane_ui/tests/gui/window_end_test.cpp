// The window's last frame takes the keyboard focus from the field that has
// it, so a field that hands its text over when it loses the focus does so
// then; a field that didn't have it loses nothing.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

TEST(WindowEnd, TheLastFrameTakesTheFocusFromTheField) {
    for (const bool multiline : {false, true}) {
        SCOPED_TRACE(multiline ? "a multi-line field" : "a one-line field");
        FrameDriver d;
        std::string typed, other;
        bool focus = true;
        Response field, untouched;
        auto frame = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            Ui::TextEditOptions options;
            options.focus = focus;
            options.multiline = multiline;
            field = ui.text_edit(Rect{{20, 20}, {220, 80}}, Id("field"), typed, options);
            untouched = ui.text_edit(Rect{{20, 100}, {220, 124}}, Id("other"), other, {});
            focus = false;
        };
        d.run(2, frame);
        d.step({FrameDriver::text("ab")}, frame);
        ASSERT_EQ(typed, "ab");
        ASSERT_TRUE(field.has_focus);
        ASSERT_TRUE(d.ctx().wants_keyboard_input());

        d.end(frame);
        EXPECT_TRUE(field.lost_focus);
        EXPECT_FALSE(field.has_focus);
        EXPECT_EQ(typed, "ab") << "the text stays as typed";
        EXPECT_FALSE(untouched.lost_focus);
        EXPECT_FALSE(d.ctx().input().key_pressed(Key::Escape));
        EXPECT_FALSE(d.ctx().wants_keyboard_input());
        EXPECT_EQ(d.ctx().focused(), std::nullopt);
    }
}

} // namespace
} // namespace kelvane_ui::gui
