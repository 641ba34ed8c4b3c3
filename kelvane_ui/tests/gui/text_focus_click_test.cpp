// A click outside a focused text field reaches what it lands on, whether that
// was drawn before or after the field in the frame.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// Runs the same click with the button drawn on either side of the field, since the field could
// swallow the press only from what is drawn after it, or only from what came before.
TEST(TextFocusClick, AClickElsewhereReachesItsTargetAndEndsTheFocus) {
    for (const bool button_first : {true, false}) {
        SCOPED_TRACE(button_first ? "button drawn before the field" : "button drawn after");
        FrameDriver d;
        std::string text;
        bool focus = true;
        int clicks = 0;
        // Kept across frames, as the loss may be reported in a single frame, while the focused
        // flag below holds just the latest frame's answer. The clicks are summed, so a click
        // reported twice would show as 2.
        bool lost = false;
        bool focused = false;
        const Rect button{{20, 100}, {120, 130}};
        auto frame = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            auto draw_button = [&] {
                if (ui.interact(button, Id("button"), Sense::click_only()).clicked)
                    ++clicks;
            };
            if (button_first)
                draw_button();
            Ui::TextEditOptions options;
            options.focus = focus;
            Response r = ui.text_edit(Rect{{20, 20}, {220, 44}}, Id("field"), text, options);
            focused = r.has_focus;
            lost = lost || r.lost_focus;
            focus = false;
            if (!button_first)
                draw_button();
        };
        d.run(2, frame);
        d.step({FrameDriver::text("ab")}, frame);
        ASSERT_EQ(text, "ab");
        ASSERT_TRUE(focused);
        // The point lies in the button, 20 to 120 across and 100 to 130 down, and well below the
        // field, which ends at 44.
        d.step(FrameDriver::click({60, 115}), frame);
        d.run(1, frame);
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(lost);
        EXPECT_FALSE(focused);
        d.step({FrameDriver::text("c")}, frame);
        EXPECT_EQ(text, "ab") << "typing after the click goes nowhere";
    }
}

// The point clicked, 100 across and 30 down, is within the field. Focus is asked for in the first
// frame alone, so by the click the field must keep it by itself. The text is still empty then, so
// the x lands alone wherever the click puts the cursor.
TEST(TextFocusClick, AClickInsideTheFieldKeepsIt) {
    FrameDriver d;
    std::string text;
    bool focus = true;
    bool focused = false;
    auto frame = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        Ui::TextEditOptions options;
        options.focus = focus;
        focused = ui.text_edit(Rect{{20, 20}, {220, 44}}, Id("field"), text, options).has_focus;
        focus = false;
    };
    d.run(2, frame);
    d.step(FrameDriver::click({100, 30}), frame);
    d.step({FrameDriver::text("x")}, frame);
    EXPECT_TRUE(focused);
    EXPECT_EQ(text, "x");
}

} // namespace
} // namespace kelvane_ui::gui
