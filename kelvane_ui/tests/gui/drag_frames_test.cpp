// A drag reaches a widget whole, however the frames fall between its events:
// each drag (as a window may hand it on at once, on a busy machine or from a
// program stopped mid-drag) is fed cut into frames in every way there is, and
// the widget must end where the same drag leaves it with one event a frame.
// The widgets are the library's slider, drag field and scroll bar, and a drag
// read through the kit's own responses.

#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// Where the layer takes the pointer for the library's fields, which flow
// from its top left corner.
constexpr Rect fields{{0, 0}, {300, 60}};

// A widget drawn with its value each frame (scrolled back to the top while
// `reset` is set); it tells where a drag of it starts.
struct Widget {
    const char* name;
    Vec2 step; // one move of the drags
    std::function<void(Ui&, float& value, bool reset, Vec2& grab)> draw;
};

// Each widget dragged through each batch: the batch fed cut in every way
// must leave it where the batch one event a frame does.
void every_cut_keeps_the_drag(
    const std::vector<Widget>& widgets,
    const std::function<std::vector<testing::DragBatch>(const Widget&, Vec2 grab, Vec2 away)>&
        batches) {
    const Vec2 away{790, 590};
    for (const Widget& w : widgets) {
        SCOPED_TRACE(w.name);
        FrameDriver d;
        float value = 0;
        bool reset = false;
        Vec2 grab;
        const auto ui = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            w.draw(ui, value, reset, grab);
        };
        // From the first value, with the pointer resting away from the widget
        // (long enough after the last drag that no press makes a double-click).
        const auto drag = [&](const std::vector<Event>& events, const std::vector<bool>& cuts) {
            reset = true;
            value = 0;
            d.time += 1;
            d.step({FrameDriver::move(away)}, ui);
            d.run(2, ui);
            reset = false;
            d.feed(events, cuts, ui);
            d.run(2, ui);
            return value;
        };
        d.run(2, ui);
        for (const testing::DragBatch& b : batches(w, grab, away)) {
            SCOPED_TRACE(b.what);
            const testing::CutsCompared c = testing::compare_cuts(b.events, drag, 1e-4f);
            EXPECT_NE(c.paced, 0.0f) << "the drag moves the widget";
            EXPECT_TRUE(c.differ.empty()) << c.differ.size() << " cuts end elsewhere than "
                                          << c.paced << ", as " << c.differ.front();
        }
    }
}

// The library's drag field, from -`range` to `range`.
Widget drag_field(Vec2 step, float range) {
    return {"the library's drag field", step, [range](Ui& ui, float& value, bool, Vec2& grab) {
                ui.block(fields);
                grab = ui.drag_value(Id("drag"), value, -range, range, 0.25f, 120).rect.center();
            }};
}

// A drag read through the kit's own responses, a sixth as far with Shift held.
Widget kit_drag(const char* name, Vec2 step) {
    return {name, step, [](Ui& ui, float& value, bool, Vec2& grab) {
                const Rect knob{{600, 100}, {640, 140}};
                const Response r = ui.interact(knob, Id("knob"), Sense::click_and_drag());
                if (r.dragged)
                    value += r.drag_delta.y / (ui.input().modifiers.shift ? 6.0f : 1.0f);
                grab = knob.center();
            }};
}

TEST(DragFrames, EveryWidgetKeepsTheWholeDragHoweverTheFramesFall) {
    const std::vector<Widget> widgets = {
        {"the library's slider",
         {20, 0},
         [](Ui& ui, float& value, bool, Vec2& grab) {
             ui.block(fields);
             grab = ui.menu_slider(Id("slider"), value, -1.0f, 1.0f, false).rect.center();
         }},
        drag_field({20, 0}, 100.0f),
        {"the library's scroll bar",
         {0, 20},
         [](Ui& ui, float& value, bool reset, Vec2& grab) {
             const Rect area{{300, 100}, {500, 300}};
             ui.scroll_area(
                 area, Id("list"), 2000,
                 [&](Ui& inner) { value = area.top() - inner.max_rect().top(); }, reset);
             grab = {area.right() - 4, area.top() + 5};
         }},
        kit_drag("the kit's drag", {0, 20}),
    };
    every_cut_keeps_the_drag(widgets, [](const Widget& w, Vec2 grab, Vec2 away) {
        return testing::drag_batches(grab, w.step, away);
    });
}

// Shift going down or up inside a drag reaches each move as it was held
// then, however the frames fall: the library's drag field goes ten times as
// far under Shift, the kit's drag a sixth as far.
TEST(DragFrames, ShiftReachesEachMoveAsItWasHeld) {
    const std::vector<Widget> widgets = {
        drag_field({10, 0}, 1000.0f),
        kit_drag("the kit's fine drag", {0, 18}),
    };
    every_cut_keeps_the_drag(widgets, [](const Widget& w, Vec2 grab, Vec2) {
        return testing::shift_drag_batches(grab, w.step);
    });
}

// A press whose pointer jitters a pixel or two before the release is a click
// on every drag field, the library's as the kit's own, however the frames
// fall: nothing moves.
TEST(DragFrames, APressThatJittersIsAClick) {
    const Vec2 at{60, 10};
    using F = FrameDriver;
    const std::vector<std::vector<Event>> jitters = {
        {F::press(at), F::move(at + Vec2{1, 0}), F::release(at + Vec2{1, 0})},
        {F::press(at), F::move(at + Vec2{-2, 1}), F::move(at + Vec2{2, -1}),
         F::move(at + Vec2{1, 2}), F::release(at + Vec2{2, 2})},
    };
    for (const Widget& w : {drag_field({}, 100.0f), kit_drag("the kit's drag", {})}) {
        SCOPED_TRACE(w.name);
        FrameDriver d;
        float value = 0;
        Vec2 grab;
        const auto ui = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            w.draw(ui, value, false, grab);
        };
        d.run(2, ui);
        for (const std::vector<Event>& batch : jitters) {
            std::vector<Event> events = batch;
            // On the widget's grab, wherever that is.
            for (Event& e : events) {
                if (auto* b = std::get_if<event::PointerButtonEvent>(&e))
                    b->pos = b->pos - at + grab;
                if (auto* m = std::get_if<event::PointerMoved>(&e))
                    m->pos = m->pos - at + grab;
            }
            for (const std::vector<bool>& cuts : testing::every_cut(events.size())) {
                d.time += 1;
                d.step({F::move(grab)}, ui);
                d.feed(events, cuts, ui);
                d.run(2, ui);
                EXPECT_EQ(value, 0.0f) << "with frames " << testing::shown_cut(events, cuts);
            }
        }
    }
}

} // namespace
} // namespace kelvane_ui::gui
