// Tabs and line breaks in pasted text become what the field can hold, never
// nothing between two words: spaces in a one-line field (a module's name, a
// search), where a break at the end goes as browsers' fields have it; the
// notes' many-line field keeps them, and a tab shows as a gap its lines may
// break at.

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/testing/text_field.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

TEST(PastedText, TabsAndLineBreaksBecomeWhatTheFieldHolds) {
    struct Case {
        const char* what;
        std::string pasted;
        std::string one_line;
        std::string many_lines;
    };
    const Case cases[] = {
        {"a tab between words", "name\tvalue", "name value", "name\tvalue"},
        {"a table", "a\tb\tc\r\n1\t2\t3", "a b c 1 2 3", "a\tb\tc\n1\t2\t3"},
        {"a line copied with its break", "Out2\n", "Out2", "Out2\n"},
        {"a tab first", "\tindented", " indented", "\tindented"},
        {"other control characters", "no\x01 bell\x07", "no bell", "no bell"},
    };
    for (const bool multiline : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (multiline ? ", many lines" : ", one line"));
            FrameDriver d;
            theme::install(d.ctx());
            std::string text = "[]";
            const Rect field = testing::text_field_rect(multiline);
            const FrameDriver::UiFn ui = testing::text_field(text, multiline);
            d.run(2, ui);
            d.step(FrameDriver::click(field.center()), ui);
            d.run(1, ui);
            ASSERT_TRUE(d.ctx().wants_keyboard_input());
            // Between the brackets.
            d.step({FrameDriver::key(Key::End, true), FrameDriver::key(Key::End, false),
                    FrameDriver::key(Key::ArrowLeft, true),
                    FrameDriver::key(Key::ArrowLeft, false)},
                   ui);
            d.step({event::Paste{c.pasted}}, ui);
            d.run(2, ui);
            EXPECT_EQ(text, "[" + (multiline ? c.many_lines : c.one_line) + "]");
        }
    }
}

TEST(PastedText, ATabShowsAsAGap) {
    FrameDriver d;
    theme::install(d.ctx());
    d.run(1, [](Context&) {});
    const FontId font = FontId::proportional(12);
    const float ab = d.ctx().text_size("ab", font).x;
    const float space = d.ctx().text_size(" ", font).x;
    EXPECT_GT(space, 0.0f);
    EXPECT_GE(d.ctx().text_size("a\tb", font).x, ab + 2 * space);
}

} // namespace
} // namespace kelvane_ui::gui
