// Each turn of the wheel acts where the pointer was when it turned, however
// the frames fall between it and the moves around it (all of them handed on
// at once by a busy or stopped program, or one a frame): turns over a list
// scroll the list, turns over a canvas that reads the frame's wheel scroll
// the canvas, and neither takes the other's.

#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

TEST(WheelFrames, EachTurnActsWhereThePointerWas) {
    const Rect list{{20, 20}, {220, 220}};
    const Rect canvas{{300, 20}, {700, 400}};
    const Vec2 over_list{100, 100};
    const Vec2 over_canvas{500, 200};
    const Event notch = FrameDriver::wheel({0, -1}, WheelUnit::line);
    const Event notch_on_list = FrameDriver::wheel({0, -1}, WheelUnit::line, {}, over_list);
    const Event notch_on_canvas = FrameDriver::wheel({0, -1}, WheelUnit::line, {}, over_canvas);
    struct Case {
        const char* what;
        std::vector<Event> batch;
        int list_notches;
        int canvas_notches;
    };
    const Case cases[] = {
        {"three notches over the list, then onto the canvas",
         {notch, notch, notch, FrameDriver::move(over_canvas)},
         3,
         0},
        {"onto the canvas, a notch there, back over the list and a notch",
         {FrameDriver::move(over_canvas), notch, FrameDriver::move(over_list), notch},
         1,
         1},
        {"notches where the window system says they turned",
         {notch_on_list, notch_on_canvas, notch_on_canvas, notch_on_list},
         2,
         2},
    };
    float list_scroll = 0;
    float canvas_scroll = 0;
    bool reset = false;
    const auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        ui.scroll_area(
            list, Id("list"), 5000,
            [&](Ui& inner) { list_scroll = list.top() - inner.max_rect().top(); }, reset);
        const Response r = ui.interact(canvas, Id("canvas"), Sense::click_and_drag());
        if (r.hovered)
            canvas_scroll -= widgets::wheel(ui.input()).y;
    };
    FrameDriver d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From the top of the list, with the pointer over it.
        const auto run = [&](const std::vector<bool>& cuts) {
            reset = true;
            canvas_scroll = 0;
            d.step({FrameDriver::move(over_list)}, ui);
            d.run(2, ui);
            reset = false;
            d.feed(c.batch, cuts, ui);
            d.run(2, ui);
            return std::make_pair(list_scroll, canvas_scroll);
        };
        const auto [list_paced, canvas_paced] = run(std::vector<bool>(c.batch.size() - 1, true));
        EXPECT_EQ(list_paced > 0, c.list_notches > 0);
        // A notch is a line of 40 points.
        EXPECT_EQ(canvas_paced, 40.0f * static_cast<float>(c.canvas_notches));
        for (const std::vector<bool>& cuts : testing::every_cut(c.batch.size())) {
            const auto [list_got, canvas_got] = run(cuts);
            EXPECT_NEAR(list_got, list_paced, 1e-3f)
                << "the list, with frames " << testing::shown_cut(c.batch, cuts);
            EXPECT_NEAR(canvas_got, canvas_paced, 1e-3f)
                << "the canvas, with frames " << testing::shown_cut(c.batch, cuts);
        }
    }
}

} // namespace
} // namespace kelvane_ui::gui
