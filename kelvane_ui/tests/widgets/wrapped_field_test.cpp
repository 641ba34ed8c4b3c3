// The many-line text field wraps its lines at its width: what it shows stays
// inside it, and what is typed keeps the text's own spaces and line feeds.

#include "frame_fixture.hpp"
#include "gui/wrapped_field.hpp"

#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/ink.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::gui {
namespace {

// Ten points a byte: lines of a known length.
float tens(std::string_view s) {
    return 10.0f * static_cast<float>(s.size());
}

TEST(SoftBreaks, LinesBreakAtSpacesAndTheTextComesBack) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"short", "one two", "one two"},
        {"words", "one two three four", "one two\nthree\nfour"},
        {"a line feed of its own", "one\ntwo three four", "one\ntwo\nthree\nfour"},
        {"a word longer than a line", "a verylongword b", "a\nverylongword\nb"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SoftBreaks b = SoftBreaks::of(c.text, 80, tens);
        EXPECT_EQ(b.shown, c.shown);
        EXPECT_EQ(b.text(), c.text);
        // The lines stand for their text at their width only.
        EXPECT_TRUE(b.stands_for(c.text, 80));
        EXPECT_FALSE(b.stands_for(c.text, 90));
        EXPECT_FALSE(b.stands_for(c.text + "x", 80));
        if (c.shown != c.text) {
            EXPECT_FALSE(b.stands_for(c.shown, 80));
        }
    }
}

// Edits of what the field shows, as the field makes them; the text they make.
TEST(SoftBreaks, EditsKeepTheMarksAroundThem) {
    struct Case {
        const char* what;
        std::string edited; // from "one two\nthree\nfour"
        std::string text;
    };
    const std::vector<Case> cases = {
        {"typed before a break", "one twoX\nthree\nfour", "one twoX three four"},
        {"typed after a break", "one two\nXthree\nfour", "one two Xthree four"},
        {"a line feed typed", "one\n two\nthree\nfour", "one\n two three four"},
        {"the break taken out", "one twothree\nfour", "one twothree four"},
        {"all replaced", "new", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoftBreaks b = SoftBreaks::of("one two three four", 80, tens);
        ASSERT_EQ(b.shown, "one two\nthree\nfour");
        b.follow(c.edited);
        EXPECT_EQ(b.shown, c.edited);
        EXPECT_EQ(b.text(), c.text);
    }
}

const std::string long_notes =
    "Each of eight voices plays a detuned pair from the keyboard: a saw and a pulse whose width "
    "a slow LFO sweeps. They are mixed into a gently driven low-pass that follows the keyboard.";

// What the field shows lies inside it, in several lines; typing at its end
// adds to the text and leaves its spaces as they were.
TEST(WrappedField, LinesInsideTheFieldAndTypingKeepsTheText) {
    snapshot::Snapshot snap(500, 300, 1);
    theme::install(snap.context());
    const Rect field{{20, 20}, {320, 160}};
    std::string text;
    auto frame = [&](std::vector<Event> events) {
        return snap.run(std::move(events), [&](Ui& ui) {
            Ui::TextEditOptions options;
            options.multiline = true;
            options.font = FontId::proportional(12);
            ui.text_edit(field, Id("notes"), text, options);
        });
    };
    auto picture = [&](const std::string& shown) {
        text = shown;
        snapshot::Picture p;
        for (int pass = 0; pass < 2; ++pass)
            p = frame({});
        return p;
    };
    const snapshot::Picture empty = picture("");
    const testing::Ink ink = testing::Ink::between(picture(long_notes), empty);
    const auto drawn = ink.bounds(ink.all());
    ASSERT_TRUE(drawn);
    EXPECT_LE(drawn->right(), field.right()) << "a line runs out of the field";
    EXPECT_GE(ink.bands(field.shrink(2)).size(), 4u) << "the lines are not wrapped";

    // Click into the field, go to the end and type.
    frame({event::PointerMoved{field.center()}});
    frame({event::PointerButtonEvent{field.center(), PointerButton::primary, true}});
    frame({event::PointerButtonEvent{field.center(), PointerButton::primary, false}});
    frame({event::KeyEvent{.key = Key::End, .modifiers = {.ctrl = true}}});
    frame({event::KeyEvent{.key = Key::End, .pressed = false, .modifiers = {.ctrl = true}}});
    frame({event::Text{" More words at the end"}});
    frame({});
    EXPECT_EQ(text, long_notes + " More words at the end");
}

} // namespace
} // namespace kelvane_ui::gui
