/*
 * Drives small interfaces frame by frame through a FrameDriver and checks which widget gets the
 * pointer, how clicks differ from drags, who holds the keyboard focus, and that a context outlives
 * bad input. A ui function places its widgets anew each frame and gathers their responses in
 * variables it captures by reference; step hands it events and run lets further frames pass. The
 * totals are not reset between the steps of a test, so a later expectation counts the earlier
 * clicks too, and the order of the steps matters.
 */
#include "kelvane_ui/testing/frame_driver.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// Sums a widget's responses over the frames of a test. The flags add as 0 or 1, so each count is
// the number of frames that reported the flag; a click seen in two frames would show as 2.
struct Tally {
    int clicked = 0;
    int secondary = 0;
    int doubled = 0;
    int drag_started = 0;
    int drag_stopped = 0;
    int hovered = 0;
    Vec2 dragged;
    void add(const Response& r) {
        clicked += r.clicked;
        secondary += r.secondary_clicked;
        doubled += r.double_clicked;
        drag_started += r.drag_started;
        drag_stopped += r.drag_stopped;
        hovered += r.hovered;
        // The delta counts only in frames that report a drag, so pointer travel during a plain
        // click leaves the sum at zero.
        if (r.dragged)
            dragged += r.drag_delta;
    }
};

// The make-module card over the areas: what a later layer places wins the
// pointer over what an earlier layer placed under it, though drawn first in
// the earlier window.
TEST(Layers, LaterLayerWinsInput) {
    FrameDriver d;
    Tally under;
    Tally over;
    auto ui = [&](Context& ctx) {
        Ui bottom = ctx.layer_ui(Layer::middle);
        under.add(bottom.interact({{0, 0}, {400, 300}}, Id("area"), Sense::click_and_drag()));
        Ui top = ctx.layer_ui(Layer::foreground);
        // Claims the whole card, not just its button. The button spans x 150 to 200, so at (250,
        // 180) this block is all that keeps the click from the area below.
        top.block({{100, 100}, {300, 200}});
        over.add(top.interact({{150, 120}, {200, 140}}, Id("button"), Sense::click_only()));
    };
    d.run(1, ui);
    d.step(FrameDriver::click({160, 130}), ui); // on the card's button
    EXPECT_EQ(over.clicked, 1);
    EXPECT_EQ(under.clicked, 0);
    d.step(FrameDriver::click({250, 180}), ui); // on the card, off its button
    EXPECT_EQ(under.clicked, 0);
    // Outside the card the area must still get its click, which shows that the block covers its
    // own rectangle and not the whole layer.
    d.step(FrameDriver::click({50, 50}), ui); // beside the card
    EXPECT_EQ(under.clicked, 1);
    EXPECT_EQ(over.clicked, 1);
}

// Later layers paint on top, whatever order the frame drew them in.
TEST(Layers, LaterLayersPaintOnTop) {
    FrameDriver d;
    d.step({}, [](Context& ctx) {
        // The blue value, 1 to 4, marks the layer, and the layers are drawn here from top to
        // bottom, so an output in drawing order would read 4, 3, 2, 1.
        ctx.layer_painter(Layer::tooltip).rect_filled({{0, 0}, {10, 10}}, 0, {0, 0, 4, 255});
        ctx.layer_painter(Layer::foreground).rect_filled({{0, 0}, {10, 10}}, 0, {0, 0, 3, 255});
        ctx.layer_painter(Layer::middle).rect_filled({{0, 0}, {10, 10}}, 0, {0, 0, 2, 255});
        ctx.layer_painter(Layer::background).rect_filled({{0, 0}, {10, 10}}, 0, {0, 0, 1, 255});
    });
    std::vector<int> order;
    for (const auto& m : d.meshes()) {
        for (const auto& v : m.vertices) {
            // A run of vertices with the same blue value gives one entry. A layer painted in two
            // separate runs would appear twice and fail the comparison.
            if (order.empty() || order.back() != v.color[2])
                order.push_back(v.color[2]);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

// Within one layer the first widget placed wins, the reverse of the rule between layers. The two
// squares overlap from (50, 50) to (100, 100), and the click at (75, 75) falls in both.
TEST(Layers, SameLayerGoesToTheFirstPlaced) {
    FrameDriver d;
    Tally first;
    Tally second;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        first.add(ui.interact({{0, 0}, {100, 100}}, Id("first"), Sense::click_only()));
        second.add(ui.interact({{50, 50}, {150, 150}}, Id("second"), Sense::click_only()));
    };
    d.run(1, ui);
    d.step(FrameDriver::click({75, 75}), ui);
    EXPECT_EQ(first.clicked, 1);
    EXPECT_EQ(second.clicked, 0);
}

TEST(Interact, ClickVersusDrag) {
    FrameDriver d;
    Tally t;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        t.add(ui.interact({{0, 0}, {200, 200}}, Id("x"), Sense::click_and_drag()));
    };
    d.run(1, ui);
    // A small wobble is still a click.
    d.step({FrameDriver::move({50, 50}), FrameDriver::press({50, 50})}, ui);
    // The pointer moves 3 points across and 2 down, about 3.6 in all, which stays under the drag
    // threshold.
    d.step({FrameDriver::move({53, 52}), FrameDriver::release({53, 52})}, ui);
    EXPECT_EQ(t.clicked, 1);
    EXPECT_EQ(t.drag_started, 0);

    // Past the threshold it is a drag, and no click.
    d.step({FrameDriver::move({50, 50}), FrameDriver::press({50, 50})}, ui);
    // These 20 points in one move pass the threshold and start the drag.
    d.step({FrameDriver::move({70, 50})}, ui);
    d.step({FrameDriver::move({90, 60})}, ui);
    d.step({FrameDriver::release({90, 60})}, ui);
    EXPECT_EQ(t.clicked, 1);
    EXPECT_EQ(t.drag_started, 1);
    EXPECT_EQ(t.drag_stopped, 1);
    // The sum runs from the place of the press, (90 - 50, 60 - 50), so the travel that crossed the
    // threshold is part of the drag and not lost.
    EXPECT_EQ(t.dragged, (Vec2{40, 10}));
}

TEST(Interact, ClickOnlySenseNeverDrags) {
    FrameDriver d;
    Tally t;
    auto ui = [&](Context& ctx) {
        t.add(ctx.layer_ui(Layer::middle)
                  .interact({{0, 0}, {200, 200}}, Id("x"), Sense::click_only()));
    };
    d.run(1, ui);
    d.step({FrameDriver::move({50, 50}), FrameDriver::press({50, 50})}, ui);
    // The release at (120, 50) still lies inside the widget, yet 70 points of travel rule out a
    // click even where no drag is sensed.
    d.step({FrameDriver::move({120, 50}), FrameDriver::release({120, 50})}, ui);
    EXPECT_EQ(t.clicked, 0);
    EXPECT_EQ(t.drag_started, 0);
}

TEST(Interact, DoubleClickAndSecondaryClick) {
    FrameDriver d;
    Tally t;
    auto ui = [&](Context& ctx) {
        t.add(ctx.layer_ui(Layer::middle)
                  .interact({{0, 0}, {100, 100}}, Id("x"), Sense::click_only()));
    };
    d.run(1, ui);
    d.step(FrameDriver::click({20, 20}), ui);
    d.step(FrameDriver::click({21, 20}), ui);
    // The second press is one point off and still pairs with the first. Both count as clicks, and
    // the second is reported as a double-click besides.
    EXPECT_EQ(t.clicked, 2);
    EXPECT_EQ(t.doubled, 1);
    // Slow clicks are two single clicks.
    d.time += 1;
    d.step(FrameDriver::click({20, 20}), ui);
    d.time += 1;
    d.step(FrameDriver::click({20, 20}), ui);
    EXPECT_EQ(t.clicked, 4);
    EXPECT_EQ(t.doubled, 1);
    // A secondary click has its own flag and must leave the primary count at 4.
    d.step(FrameDriver::click({20, 20}, PointerButton::secondary), ui);
    EXPECT_EQ(t.secondary, 1);
    EXPECT_EQ(t.clicked, 4);
}

// Clicks stamped with the time the window system gave them are a double-click
// by that time, whenever the frames that take them come: here a second after
// the first click, on a busy machine, a frame at a time.
TEST(Interact, DoubleClickByTheClicksOwnTimes) {
    // The queue lets one button change into a frame, so the two presses are taken two frames
    // apart. In the first case that is 0.8 s by the frames but 0.12 s by the stamps; in the second
    // about 0.03 s by the frames but 0.5 s by the stamps. Judging by frame time would turn both
    // results round.
    const struct {
        const char* what;
        double frames_apart; // seconds between the frames
        double second_at;    // the second press's time after the first's
        bool doubled;
    } cases[] = {
        {"quick clicks, slow frames", 0.4, 0.12, true},
        {"slow clicks, quick frames", 1.0 / 60, 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDriver d;
        d.frame_time = c.frames_apart;
        Tally t;
        auto ui = [&](Context& ctx) {
            t.add(ctx.layer_ui(Layer::middle)
                      .interact({{0, 0}, {100, 100}}, Id("x"), Sense::click_only()));
        };
        d.run(1, ui);
        // Takes the event by value, so the same press and release can be stamped twice with
        // different times.
        const auto at = [](event::PointerButtonEvent e, double time) {
            e.time = time;
            return Event{e};
        };
        // Starting a second back keeps the stamps in the past: the last release, at most 0.55 s
        // after t0, still comes before the driver's present time.
        const double t0 = d.time - 1.0;
        const auto press = std::get<event::PointerButtonEvent>(FrameDriver::press({20, 20}));
        const auto release = std::get<event::PointerButtonEvent>(FrameDriver::release({20, 20}));
        d.step({at(press, t0), at(release, t0 + 0.05), at(press, t0 + c.second_at),
                at(release, t0 + c.second_at + 0.05)},
               ui);
        EXPECT_EQ(t.clicked, 2);
        EXPECT_EQ(t.doubled, c.doubled ? 1 : 0);
    }
}

// A focused widget with the lock keeps Tab for itself: the context's input shows the key, while
// the GUI library neither sees it nor moves the focus.
TEST(Focus, LockKeepsTabFromTheLibrary) {
    FrameDriver d;
    const Id id("screen");
    bool saw_tab = false;
    bool library_saw_tab = false;
    bool locked = true;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        Response r = ui.interact({{0, 0}, {100, 100}}, id, Sense::click_only());
        if (r.clicked) {
            r.request_focus();
            ctx.set_focus_lock(id, locked);
        }
        saw_tab = saw_tab || (ctx.has_focus(id) && ctx.input().key_pressed(Key::Tab));
        // Reads the library's own key state, so it must run inside a frame, while its context is
        // current. The index relies on keys being filed under the numbers of Key.
        library_saw_tab = library_saw_tab || ImGui::GetIO().KeysDown[static_cast<int>(Key::Tab)];
    };
    d.run(1, ui);
    d.step(FrameDriver::click({10, 10}), ui);
    ASSERT_TRUE(d.ctx().has_focus(id));
    EXPECT_TRUE(d.ctx().wants_keyboard_input());
    d.step({FrameDriver::key(Key::Tab, true), FrameDriver::key(Key::Tab, false)}, ui);
    d.run(2, ui);
    EXPECT_TRUE(saw_tab);
    EXPECT_FALSE(library_saw_tab);
    EXPECT_TRUE(d.ctx().has_focus(id));

    // Unlocked, the library sees Tab too.
    d.ctx().set_focus_lock(id, false);
    // library_saw_tab was still false before this step, so only this Tab can set it.
    d.step({FrameDriver::key(Key::Tab, true), FrameDriver::key(Key::Tab, false)}, ui);
    EXPECT_TRUE(library_saw_tab);

    // A press elsewhere ends the focus.
    d.step(FrameDriver::click({300, 300}), ui);
    EXPECT_FALSE(d.ctx().has_focus(id));
}

// Focus lasts only while its widget is placed: one frame without the widget ends it.
TEST(Focus, EndsWhenTheWidgetIsNotShown) {
    FrameDriver d;
    const Id id("w");
    bool show = true;
    auto ui = [&](Context& ctx) {
        if (show)
            ctx.layer_ui(Layer::middle).interact({{0, 0}, {10, 10}}, id, Sense::click_only());
    };
    // Focus is asked for by Id before the widget is placed, and holds because the widget follows
    // within the same frame.
    d.step({}, [&](Context& ctx) {
        ctx.request_focus(id);
        ui(ctx);
    });
    EXPECT_TRUE(d.ctx().has_focus(id));
    show = false;
    d.run(1, ui);
    EXPECT_FALSE(d.ctx().has_focus(id));
}

// A value is filed under its Id and its type together, so an int and a string share one Id without
// overwriting each other, and asking for a type never stored gives nullopt.
TEST(Memory, TypedValuesPerId) {
    Memory m;
    m.insert_temp<int>(Id("a"), 3);
    m.insert_temp<std::string>(Id("a"), "three");
    EXPECT_EQ(m.get_temp<int>(Id("a")), 3);
    EXPECT_EQ(m.get_temp<std::string>(Id("a")), "three");
    EXPECT_EQ(m.get_temp<float>(Id("a")), std::nullopt);
    // With nothing stored under "b" the default 1 is put in and returned by reference, so adding 4
    // leaves 5 in the memory.
    m.get_temp_mut_or<int>(Id("b"), 1) += 4;
    EXPECT_EQ(m.get_temp<int>(Id("b")), 5);
    m.remove<int>(Id("a"));
    EXPECT_EQ(m.get_temp<int>(Id("a")), std::nullopt);
    EXPECT_NE(Id("knob").with(1), Id("knob").with(2));
    // The text "1" and the number 1 must lead to different child Ids.
    EXPECT_NE(Id("knob").with("1"), Id("knob").with(1));
}

// Faults inside a frame never reach the library's assertions: bad numbers are
// skipped, open scopes are closed, a thrown fault is logged.
TEST(Guards, BadInputAndUnbalancedScopesLeaveTheContextUsable) {
    FrameDriver d;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    d.step({FrameDriver::move({nan, 3}), FrameDriver::wheel({inf, nan}, WheelUnit::page)},
           [&](Context& ctx) {
               Ui ui = ctx.layer_ui(Layer::middle);
               ui.interact({{nan, 0}, {10, 10}}, Id("nan"), Sense::click_and_drag());
               Painter p = ui.painter();
               p.rect_filled({{0, 0}, {nan, 5}}, 2, {255, 0, 0, 255});
               p.blurred_rect({{0, 0}, {10, 10}}, nan, {0, 0, 0, 128}, 4);
               p.text({inf, 0}, Align2::left_top(), "x", FontId::proportional(nan),
                      {255, 255, 255, 255});
               p.circle_filled({1, 1}, -3, {255, 255, 255, 255});
               // These three are left without their End, PopID and PopStyleVar on purpose; closing
               // them falls to the context at the end of the frame.
               ImGui::Begin("left open");
               ImGui::PushID(3);
               ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
           });
    d.step({}, [](Context& ctx) {
        ctx.layer_ui(Layer::middle).interact({{0, 0}, {10, 10}}, Id("ok"), Sense::click_only());
        // Thrown after a widget was placed, in mid-frame. Were it to leave step, the test would
        // fail here.
        throw std::runtime_error("fault in the frame");
    });
    // step takes only events, so the bad screen size, zero scale and time that is no number go to
    // the context directly.
    RawInput odd;
    odd.screen_size = {nan, -5};
    odd.pixels_per_point = 0;
    odd.time = nan;
    d.ctx().run(odd, [](Context&) {});
    int clicks = 0;
    auto ui = [&](Context& ctx) {
        clicks += ctx.layer_ui(Layer::middle)
                      .interact({{0, 0}, {50, 50}}, Id("b"), Sense::click_only())
                      .clicked;
    };
    d.run(1, ui);
    d.step(FrameDriver::click({5, 5}), ui);
    // Exactly one click shows that neither the bad time nor the broken frames left a stuck button
    // or lost input behind.
    EXPECT_EQ(clicks, 1);
}

TEST(Output, CursorAndClipboard) {
    FrameDriver d;
    d.step({}, [](Context& ctx) {
        ctx.set_cursor(CursorIcon::pointing_hand);
        ctx.copy_text("copied");
    });
    EXPECT_EQ(d.cursor(), CursorIcon::pointing_hand);
    ASSERT_EQ(d.copied().size(), 1u);
    EXPECT_EQ(d.copied()[0], "copied");
    // A cursor holds only for the frame that sets it, so an empty frame brings back the standard
    // one. The driver's list of copied texts keeps its earlier entry and gains none.
    d.step({}, [](Context&) {});
    EXPECT_EQ(d.cursor(), CursorIcon::standard);
    EXPECT_EQ(d.copied().size(), 1u);
}

TEST(BuiltIn, TextEditTakesTypedTextAndCopies) {
    FrameDriver d;
    std::string text = "ab";
    bool changed = false;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        // The field stands left of the || so that it is placed in every frame. With the operands
        // swapped, it would no longer be placed once changed is true.
        changed = ui.text_edit({{10, 10}, {200, 30}}, Id("edit"), text).changed || changed;
    };
    d.run(1, ui);
    d.step(FrameDriver::click({100, 20}), ui);
    EXPECT_TRUE(d.ctx().wants_keyboard_input());
    // End puts the cursor behind "ab" wherever the click set it, so the "c" is appended. The
    // control character \x01 typed with it must be dropped.
    d.step({FrameDriver::key(Key::End), FrameDriver::text("c\x01")}, ui);
    d.run(1, ui);
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(changed);
    // Ctrl+A selects the whole text, which the Copy event in the next step then takes.
    d.step({FrameDriver::key(Key::A, true, {.ctrl = true})}, ui);
    d.step({event::Copy{}}, ui);
    d.run(1, ui);
    ASSERT_FALSE(d.copied().empty());
    EXPECT_EQ(d.copied().back(), "abc");
}

// The library's widgets inside a region clipped to their top: a click on the
// hidden part reaches none of them, one on the shown part does.
TEST(BuiltIn, WidgetsTakeNoPointerOutsideTheirClip) {
    // Each kind shows in its own way that it took the click: the text field by focus, the checkbox
    // by a change, the combo by running the function that fills its list.
    enum class Kind { text, check, combo };
    for (const Kind kind : {Kind::text, Kind::check, Kind::combo}) {
        SCOPED_TRACE(static_cast<int>(kind));
        FrameDriver d;
        const Rect rect{{10, 10}, {200, 50}};
        std::string text = "ab";
        bool ticked = false;
        bool took = false;
        auto ui = [&](Context& ctx) {
            Ui layer = ctx.layer_ui(Layer::middle);
            // Something under it that takes the pointer, as a canvas does.
            Sense under = Sense::click_only();
            under.under = true;
            layer.interact({{0, 0}, {400, 100}}, Id("under"), under);
            // The clip ends at y 18 while the widgets reach from 10 to 50, so a click at y 26
            // meets the hidden part and one at y 14 the shown part.
            Ui cut = layer.child({{0, 0}, {400, 18}});
            switch (kind) {
            case Kind::text:
                took = cut.text_edit(rect, Id("edit"), text).has_focus || took;
                break;
            case Kind::check:
                took = cut.checkbox(rect, Id("check"), ticked, "Tick").changed || took;
                break;
            case Kind::combo:
                cut.combo(rect, Id("combo"), "One", [&](Ui&) { took = true; });
                break;
            }
        };
        d.run(1, ui);
        d.step({FrameDriver::move({20, 26})}, ui);
        d.step(FrameDriver::click({20, 26}), ui);
        d.run(1, ui);
        EXPECT_FALSE(took) << "the hidden part";
        EXPECT_FALSE(d.ctx().wants_keyboard_input());
        d.step({FrameDriver::move({20, 14})}, ui);
        d.step(FrameDriver::click({20, 14}), ui);
        d.run(1, ui);
        EXPECT_TRUE(took) << "the shown part";
    }
}

} // namespace
} // namespace kelvane_ui::gui
