// Dead keys and the compose key compose by the table, key by key, as the
// desktop's other fields compose: a character that doesn't go on with a
// sequence types nothing, BackSpace takes the sequence back, any other key
// that types nothing even alone drops the sequence and acts as itself,
// shortcuts and keys while no text field takes the keys never compose, and
// modifier keys leave a sequence be.

#include "gui_host/editor/compose.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gui_host::editor::Composed;
using gui_host::editor::Composer;
using Text = Composed::Text;

const char* const table = R"(
<dead_acute> <e>                  : "é"   eacute
<dead_acute> <E>                  : "É"   Eacute
<dead_acute> <dead_acute>         : "´"   acute
<dead_circumflex> <dead_acute> <e> : "ế"
<Multi_key> <o> <c>               : "©"   copyright
)";

struct Press {
    unsigned long keysym;
    bool outside_text = false; // a shortcut, or no text field has the keys
};

const Composed own{};
const Composed dead{Text::none};
Composed composed(const char* text) {
    return {Text::composed, text};
}

TEST(Composer, DeadKeysAndTheComposeKey) {
    struct Case {
        const char* what;
        std::vector<Press> presses;
        std::vector<Composed> made;
    };
    const std::vector<Case> cases = {
        {"plain typing", {{XK_a}, {XK_b}}, {own, own}},
        {"a dead key and a letter", {{XK_dead_acute}, {XK_e}}, {dead, composed("é")}},
        {"Shift between them", {{XK_dead_acute}, {XK_Shift_L}, {XK_E}}, {dead, own, composed("É")}},
        {"the dead key twice", {{XK_dead_acute}, {XK_dead_acute}}, {dead, composed("´")}},
        {"three keys",
         {{XK_dead_circumflex}, {XK_dead_acute}, {XK_e}},
         {dead, dead, composed("ế")}},
        {"the compose key", {{XK_Multi_key}, {XK_o}, {XK_c}}, {dead, dead, composed("©")}},
        {"a letter the table doesn't go on with, then one alone",
         {{XK_dead_acute}, {XK_q}, {XK_e}},
         {dead, dead, own}},
        {"Escape drops the sequence and closes what it closes",
         {{XK_dead_acute}, {XK_Escape}, {XK_e}},
         {dead, own, own}},
        {"so does an arrow", {{XK_Multi_key}, {XK_Left}, {XK_e}}, {dead, own, own}},
        {"Backspace only takes the sequence back",
         {{XK_dead_acute}, {XK_BackSpace}, {XK_e}},
         {dead, {Text::none, {}, false}, own}},
        {"a shortcut drops the sequence",
         {{XK_dead_acute}, {XK_c, true}, {XK_e}},
         {dead, own, own}},
        {"a dead key where no text is typed holds nothing",
         {{XK_dead_acute, true}, {XK_Escape, true}, {XK_e}},
         {own, own, own}},
        {"nor does the compose key", {{XK_Multi_key, true}, {XK_o, true}, {XK_c}}, {own, own, own}},

        {"Backspace alone", {{XK_BackSpace}}, {own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composer composer = Composer::from_text(table);
        ASSERT_TRUE(composer.composes());
        std::vector<Composed> made;
        for (const Press& p : c.presses)
            made.push_back(composer.press(static_cast<std::uint32_t>(p.keysym), p.outside_text));
        EXPECT_EQ(made, c.made);
    }
}

TEST(Composer, TheKeyboardGoingElsewhereDropsTheSequence) {
    Composer composer = Composer::from_text(table);
    EXPECT_EQ(composer.press(XK_dead_acute, false), dead);
    composer.reset();
    EXPECT_EQ(composer.press(XK_e, false), own);
}

// Without a table, or with one that holds nothing, every key types its own
// text.
TEST(Composer, WithoutATableKeysTypeTheirOwnText) {
    Composer none;
    EXPECT_FALSE(none.composes());
    Composer broken = Composer::from_text("this is no compose file <");
    for (Composer* c : {&none, &broken}) {
        EXPECT_EQ(c->press(XK_dead_acute, false), own);
        EXPECT_EQ(c->press(XK_e, false), own);
    }
}

// The locale's own table, which the window uses, composes what the
// desktop's fields compose.
TEST(Composer, TheLocalesTable) {
    Composer composer = Composer::for_locale();
    if (!composer.composes())
        GTEST_SKIP() << "no compose table for the locale here";
    EXPECT_EQ(composer.press(XK_dead_acute, false), dead);
    EXPECT_EQ(composer.press(XK_e, false), composed("é"));
    EXPECT_EQ(composer.press(XK_dead_circumflex, false), dead);
    EXPECT_EQ(composer.press(XK_a, false), composed("â"));
}

} // namespace
