// A key taken out of a frame reaches neither the frame's events nor the
// library's text fields, which poll held keys.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// Types "ab", Left, then "x", once with the arrow left alone and once with it taken. Left alone,
// the cursor steps back between a and b and the x gives "axb"; taken, it stays at the end and
// gives "abx".
TEST(TakeKey, TakenArrowNeverMovesTheTextCursor) {
    struct Case {
        bool take;
        const char* text;
    };
    for (const Case c : {Case{false, "axb"}, Case{true, "abx"}}) {
        SCOPED_TRACE(c.take ? "taken" : "left to the field");
        FrameDriver d;
        std::string text;
        bool focus = true;
        bool taken = false;
        bool seen_after = false;
        auto frame = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            // Taking has to come before the poll and the field below, as only what runs later in
            // the frame can miss the key. The flag stays set once the take succeeds, since later
            // frames overwrite nothing.
            if (c.take)
                taken = taken || ctx.take_key(Key::ArrowLeft);
            seen_after = seen_after || ctx.input().key_pressed(Key::ArrowLeft);
            ui.menu_text_edit(Id("field"), text, "Search", 200, focus);
            focus = false;
        };
        d.run(2, frame);
        d.step({FrameDriver::text("ab")}, frame);
        d.step({FrameDriver::key(Key::ArrowLeft, true), FrameDriver::key(Key::ArrowLeft, false)},
               frame);
        d.step({FrameDriver::text("x")}, frame);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(taken, c.take);
        EXPECT_EQ(seen_after, !c.take) << "the event is gone from the frame";
    }
}

// The arrow comes with Shift held while the plain arrow is asked for, so the take must refuse. The
// flag starts out true so that a callback that never ran would fail the check.
TEST(TakeKey, OnlyWithTheAskedModifiers) {
    FrameDriver d;
    bool taken = true;
    Modifiers shift;
    shift.shift = true;
    d.step({FrameDriver::key(Key::ArrowDown, true, shift)},
           [&](Context& ctx) { taken = ctx.take_key(Key::ArrowDown); });
    EXPECT_FALSE(taken);
}

} // namespace
} // namespace kelvane_ui::gui
