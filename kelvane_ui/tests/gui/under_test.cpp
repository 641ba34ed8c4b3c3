// A rectangle sensing "under" (a canvas) leaves the pointer to the widgets
// placed over it later in the frame, and keeps it everywhere else.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

TEST(Under, WidgetsOverItTakeTheirClicks) {
    FrameDriver d;
    int canvas_clicks = 0;
    int button_clicks = 0;
    bool canvas_hovered = false;
    auto frame = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        Sense sense = Sense::click_and_drag();
        sense.under = true;
        const Response canvas = ui.interact(Rect{{0, 0}, {400, 300}}, Id("canvas"), sense);
        canvas_hovered = canvas.hovered;
        canvas_clicks += canvas.clicked ? 1 : 0;
        if (ui.interact(Rect{{100, 100}, {140, 120}}, Id("button"), Sense::click_only()).clicked)
            ++button_clicks;
    };
    // The layer's window takes the pointer from its second frame on.
    d.run(1, frame);
    struct Case {
        const char* what;
        Vec2 at;
        int canvas, button;
    };
    for (const Case& c : {Case{"on the button", {120, 110}, 0, 1},
                          Case{"beside it", {200, 200}, 1, 0},
                          Case{"on the button again", {110, 105}, 0, 1}}) {
        SCOPED_TRACE(c.what);
        canvas_clicks = button_clicks = 0;
        d.step({FrameDriver::move(c.at)}, frame);
        d.step(FrameDriver::click(c.at), frame);
        d.run(1, frame);
        EXPECT_EQ(canvas_clicks, c.canvas);
        EXPECT_EQ(button_clicks, c.button);
        EXPECT_EQ(canvas_hovered, c.canvas == 1);
    }
}

} // namespace
} // namespace kelvane_ui::gui
