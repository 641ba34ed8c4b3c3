#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

TEST(Keys, NamesAndAliases) {
    struct Case {
        std::string_view name;
        Key key;
    };
    const Case cases[] = {
        {"ArrowDown", Key::ArrowDown},
        {"Down", Key::ArrowDown},
        {"Esc", Key::Escape},
        {"Escape", Key::Escape},
        {"Return", Key::Enter},
        {"Del", Key::Delete},
        {"PgUp", Key::PageUp},
        {"a", Key::A},
        {"Z", Key::Z},
        {"0", Key::Num0},
        {"F20", Key::F20},
        {"-", Key::Minus},
        {"+", Key::Plus},
        {"=", Key::Equals},
        {"Tab", Key::Tab},
        {"", Key::none},
        {"Ctrl", Key::none},
        {"f1x", Key::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
    for (int k = 1; k < static_cast<int>(Key::count); ++k) {
        EXPECT_EQ(key_from_name(key_name(static_cast<Key>(k))), static_cast<Key>(k));
    }
}

// A press and its release arriving between two frames make one click over two
// frames; the release waits in the queue.
TEST(QueuedInput, QuickClickRegistersOnce) {
    FrameDriver d;
    int clicks = 0;
    int pressed_frames = 0;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        Response r = ui.interact({{10, 10}, {60, 40}}, Id("b"), Sense::click_only());
        clicks += r.clicked ? 1 : 0;
        pressed_frames += r.pressed ? 1 : 0;
    };
    d.step({FrameDriver::move({20, 20})}, ui);
    EXPECT_EQ(d.step(FrameDriver::click({20, 20}), ui), 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pressed_frames, 1);
    d.run(3, ui);
    EXPECT_EQ(clicks, 1);
}

TEST(QueuedInput, OneButtonChangePerFrameAndRepaintAsked) {
    FrameDriver d;
    std::vector<std::pair<bool, bool>> seen;
    auto ui = [&](Context& ctx) {
        const auto& p = ctx.input().pointer;
        seen.emplace_back(p.went_down(PointerButton::primary), p.went_up(PointerButton::primary));
    };
    d.step({FrameDriver::move({5, 5})}, [](Context&) {});
    RawInput raw;
    raw.time = 1;
    raw.events = {FrameDriver::press({5, 5}), FrameDriver::release({5, 5}),
                  FrameDriver::press({5, 5}), FrameDriver::release({5, 5})};
    auto out = d.ctx().run(raw, ui);
    EXPECT_EQ(out.repaint_after, 0.0);
    EXPECT_TRUE(d.ctx().has_queued_input());
    d.run(1, ui);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(true, false));
    EXPECT_EQ(seen[1], std::make_pair(false, true));
    EXPECT_EQ(seen[2], std::make_pair(true, false));
    EXPECT_EQ(seen[3], std::make_pair(false, true));
}

// A move and a click that reach the window between two frames (the pointer
// jumps, or the frames come slowly) click what lies at the new place, also a
// background that takes the pointer only when nothing above it had it, while
// the pointer still hovered a button elsewhere in the last frame.
TEST(QueuedInput, AClickThatComesWithAMoveReachesWhatLiesThere) {
    struct Case {
        const char* name;
        bool background;
        PointerButton button;
    };
    const Case cases[] = {
        {"button, primary", false, PointerButton::primary},
        {"background, primary", true, PointerButton::primary},
        {"background, secondary", true, PointerButton::secondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDriver d;
        int clicks = 0;
        auto ui = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            Sense back = Sense::click_only();
            back.under = c.background;
            const Response target = ui.interact({{100, 100}, {400, 300}}, Id("target"), back);
            ui.interact({{10, 10}, {60, 40}}, Id("other"), Sense::click_only());
            clicks += (target.clicked || target.secondary_clicked) ? 1 : 0;
        };
        d.step({FrameDriver::move({20, 20})}, ui);
        d.run(2, ui);
        d.step({FrameDriver::move({150, 150}), FrameDriver::press({200, 200}, c.button),
                FrameDriver::release({200, 200}, c.button)},
               ui);
        d.run(2, ui);
        EXPECT_EQ(clicks, 1);
    }
}

// A change of a button and the moves after it, reaching the window between
// two frames (a quick move away after a click, the first moves of a drag, on
// a busy machine or a fast hand), act where the button went down and up: a
// click stays a click of what was under it and turns nothing, and a drag
// begins on what was pressed.
TEST(QueuedInput, AMoveAfterAButtonChangeWaitsForTheNextFrame) {
    const Vec2 on{35, 35};
    const Vec2 away{300, 200};
    struct Case {
        const char* name;
        std::vector<Event> events;
        int clicks;
        int secondary_clicks;
        float dragged_y;
    };
    const Case cases[] = {
        {"click, then away",
         {FrameDriver::press(on), FrameDriver::release(on), FrameDriver::move(away)},
         1,
         0,
         0},
        {"click, then a move within the widget",
         {FrameDriver::press(on), FrameDriver::release(on), FrameDriver::move({45, 40})},
         1,
         0,
         0},
        {"right-click, then away",
         {FrameDriver::press(on, PointerButton::secondary),
          FrameDriver::release(on, PointerButton::secondary), FrameDriver::move(away)},
         0,
         1,
         0},
        {"click, then out of the window",
         {FrameDriver::press(on), FrameDriver::release(on), Event{event::PointerGone{}}},
         1,
         0,
         0},
        {"press, then a drag up out of the widget",
         {FrameDriver::press(on), FrameDriver::move({35, 25}), FrameDriver::move({35, 5}),
          FrameDriver::release({35, 5})},
         0,
         0,
         -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDriver d;
        int clicks = 0, secondary_clicks = 0;
        float dragged_y = 0;
        auto ui = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            const Response r =
                ui.interact({{20, 20}, {50, 50}}, Id("knob"), Sense::click_and_drag());
            clicks += r.clicked ? 1 : 0;
            secondary_clicks += r.secondary_clicked ? 1 : 0;
            if (r.dragged)
                dragged_y += r.drag_delta.y;
        };
        d.step({FrameDriver::move(on)}, ui);
        d.run(2, ui);
        d.step(c.events, ui);
        d.run(2, ui);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(secondary_clicks, c.secondary_clicks);
        EXPECT_EQ(dragged_y, c.dragged_y);
    }
}

TEST(QueuedInput, KeyTappedWithinOneFrameIsSeenDown) {
    FrameDriver d;
    std::vector<bool> down;
    bool pressed = false;
    auto ui = [&](Context& ctx) {
        down.push_back(ctx.input().key_down(Key::A));
        pressed = pressed || ctx.input().key_pressed(Key::A);
    };
    d.step({FrameDriver::key(Key::A, true), FrameDriver::key(Key::A, false)}, ui);
    d.run(1, ui);
    EXPECT_TRUE(pressed);
    ASSERT_GE(down.size(), 2u);
    EXPECT_TRUE(down[0]);
    EXPECT_FALSE(down.back());
}

TEST(Repaint, RequestFromAnotherThreadArrives) {
    FrameDriver d;
    d.run(1, [](Context&) {});
    d.take_repaint_requests();
    std::thread t([signal = d.ctx().repaint_signal()] { signal->request(); });
    t.join();
    EXPECT_EQ(d.take_repaint_requests(), 1);
    d.step({}, [](Context&) {});
    ASSERT_TRUE(d.last().repaint_after.has_value());
    EXPECT_EQ(*d.last().repaint_after, 0.0);
    d.step({}, [](Context&) {});
    EXPECT_FALSE(d.last().repaint_after.has_value());
}

TEST(Repaint, DelayedRequestKeepsTheEarliest) {
    FrameDriver d;
    d.step({}, [](Context& ctx) {
        ctx.request_repaint_after(std::chrono::seconds(30));
        ctx.request_repaint_after(std::chrono::seconds(10));
    });
    ASSERT_TRUE(d.last().repaint_after.has_value());
    EXPECT_GT(*d.last().repaint_after, 5.0);
    EXPECT_LE(*d.last().repaint_after, 10.0);
}

TEST(Input, WheelTouchAndClock) {
    FrameDriver d;
    d.time = 12.5;
    double seen_time = 0;
    Vec2 seen_wheel_lines;
    std::size_t wheel_events = 0;
    d.step({FrameDriver::wheel({0, 1}, WheelUnit::line)}, [&](Context& ctx) {
        seen_time = ctx.input().time;
        for (const auto& e : ctx.input().events) {
            if (const auto* w = std::get_if<event::Wheel>(&e)) {
                ++wheel_events;
                seen_wheel_lines = w->delta;
            }
        }
    });
    EXPECT_EQ(seen_time, 12.5);
    EXPECT_EQ(wheel_events, 1u);
    EXPECT_EQ(seen_wheel_lines, (Vec2{0, 1}));

    int clicks = 0;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        clicks += ui.interact({{0, 0}, {50, 50}}, Id("t"), Sense::click_only()).clicked ? 1 : 0;
    };
    d.run(1, ui);
    d.step({FrameDriver::touch(7, TouchPhase::start, {10, 10}),
            FrameDriver::touch(8, TouchPhase::start, {40, 40}),
            FrameDriver::touch(7, TouchPhase::end, {10, 10})},
           ui);
    EXPECT_EQ(clicks, 1);
}

// A frame has one set of modifiers: a key reaches the frame with those it was
// pressed with, whatever the events handed on with it carry (Ctrl let go
// before the key, a Shift+click, the wheel) and whatever is held by the time
// of the frame; events with other modifiers wait for the next frame.
TEST(QueuedInput, AKeyReachesTheFrameWithItsModifiers) {
    constexpr Modifiers none{}, ctrl{false, true, false}, shift{false, false, true};
    // Whether the frame's input holds the event that follows Ctrl+A.
    using Seen = std::function<bool(const InputState&)>;
    const struct {
        const char* what;
        Event after;
        Modifiers with;
        Seen seen;
    } cases[] = {
        {"the key let go after Ctrl", FrameDriver::key(Key::A, false, none), none,
         [](const InputState& in) { return in.key_released(Key::A); }},
        {"another key", FrameDriver::key(Key::B, true, none), none,
         [](const InputState& in) { return in.key_pressed(Key::B); }},
        {"a Shift+click", FrameDriver::press({10, 10}, PointerButton::primary, shift), shift,
         [](const InputState& in) { return in.pointer.went_down(PointerButton::primary); }},
        {"the wheel", event::Wheel{{0, 20}, WheelUnit::point, none}, none,
         [](const InputState& in) {
             return std::any_of(in.events.begin(), in.events.end(), [](const Event& e) {
                 return std::holds_alternative<event::Wheel>(e);
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDriver d;
        d.run(1, [](Context&) {});
        d.modifiers = none; // held when the frame comes
        std::optional<std::pair<int, Modifiers>> a, after;
        int frame = 0;
        d.step({FrameDriver::key(Key::A, true, ctrl), c.after}, [&](Context& ctx) {
            const InputState& in = ctx.input();
            if (in.key_pressed(Key::A))
                a = {frame, in.modifiers};
            if (c.seen(in))
                after = {frame, in.modifiers};
            ++frame;
        });
        ASSERT_TRUE(a && after);
        EXPECT_EQ(a->second, ctrl);
        EXPECT_EQ(after->second, c.with);
        EXPECT_GT(after->first, a->first) << "it waits for the next frame";
    }
}

// Each press of a key reaches a text field, however the presses fall on the
// frames: the window hands each frame what came since the last, here one
// press and release a frame (keys typed as fast as the frames come), or two
// presses within one frame's input.
TEST(QueuedInput, EveryPressOfAKeyReachesATextField) {
    for (const int per_frame : {1, 2}) {
        SCOPED_TRACE(per_frame);
        Context ctx;
        std::string text = "abcdefghijkl";
        double time = 0;
        const auto frame = [&](std::vector<Event> events) {
            RawInput in;
            in.time = time += 1.0 / 60;
            in.events = std::move(events);
            ctx.run(in, [&](Context& c) {
                Ui ui = c.layer_ui(Layer::middle);
                ui.text_edit({{10, 10}, {300, 30}}, Id("edit"), text);
            });
        };
        frame({});
        frame({FrameDriver::move({100, 20}), FrameDriver::press({100, 20})});
        frame({FrameDriver::release({100, 20})});
        frame({FrameDriver::key(Key::End), FrameDriver::key(Key::End, false)});
        for (int i = 0; i < 4; ++i) {
            std::vector<Event> events;
            for (int k = 0; k < per_frame; ++k) {
                events.push_back(FrameDriver::key(Key::Backspace, true));
                events.push_back(FrameDriver::key(Key::Backspace, false));
            }
            frame(std::move(events));
        }
        for (int i = 0; i < 40 && ctx.has_queued_input(); ++i)
            frame({});
        EXPECT_EQ(text, std::string("abcdefghijkl").substr(0, 12 - 4 * per_frame));
    }
}

} // namespace
} // namespace kelvane_ui::gui
