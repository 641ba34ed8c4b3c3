// The many-line text field wraps its lines at its width: what it shows stays
// inside it, and copying, cutting, undoing and what it hands back are the
// text as typed, whatever the wraps.

#include "frame_fixture.hpp"
#include "gui/field_characters.hpp"
#include "gui/wrapped_field.hpp"

#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/ink.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <random>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// Ten points a byte: lines of a known length.
float tens(std::string_view s) {
    return 10.0f * static_cast<float>(s.size());
}

std::vector<std::string> shown_lines(std::string_view text, float width) {
    std::vector<std::string> out;
    for (const LineSpan& l : FieldLines::of(text, width, tens).lines)
        out.emplace_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

TEST(FieldLines, BreakAtSpacesOrInsideLongWordsAndCoverTheText) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"short", "one two", {"one two"}},
        {"words", "one two three four", {"one two", "three", "four"}},
        {"a line feed of its own", "one\ntwo three four", {"one", "two", "three", "four"}},
        {"a word longer than a line", "a verylongword b", {"a", "verylong", "word b"}},
        {"tabs", "name\tvalue\tmore", {"name", "value", "more"}},
        {"empty", "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown_lines(c.text, 80), c.lines);
        // Between two lines lies at most the one byte that the break took.
        const FieldLines lines = FieldLines::of(c.text, 80, tens);
        for (std::size_t i = 1; i < lines.lines.size(); ++i) {
            const std::size_t gap = lines.lines[i].begin - lines.lines[i - 1].end;
            EXPECT_LE(gap, 1u);
            if (gap == 1) {
                EXPECT_TRUE(c.text[lines.lines[i - 1].end] == ' ' ||
                            c.text[lines.lines[i - 1].end] == '\t' ||
                            c.text[lines.lines[i - 1].end] == '\n');
            }
        }
        EXPECT_EQ(lines.lines.back().end, c.text.size());
    }
}

TEST(FieldLines, APlaceWhereABrokenWordGoesOnShowsOnEitherLine) {
    const FieldLines lines = FieldLines::of("a verylongword b", 80, tens);
    // "verylong" | "word b": place 10 ends one line and begins the next.
    EXPECT_TRUE(lines.splits_word_at(10));
    EXPECT_EQ(lines.line_of(10), 2u);
    EXPECT_EQ(lines.line_of(10, true), 1u);
    // At a wrap's space the place before it ends the line, the one after
    // begins the next.
    EXPECT_FALSE(lines.splits_word_at(2));
    EXPECT_EQ(lines.line_of(1), 0u);
    EXPECT_EQ(lines.line_of(2), 1u);
}

// What an edit does to a text: the bytes [from, to) become `with`.
struct Edit {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string with;

    std::string applied(std::string text) const { return text.replace(from, to - from, with); }
    TextChange change() const { return {from, to, from + with.size()}; }
};

std::vector<std::pair<std::size_t, std::size_t>> spans(const FieldLines& lines) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const LineSpan& l : lines.lines)
        out.emplace_back(l.begin, l.end);
    return out;
}

// The lines of a text that an edit followed are the lines the whole text
// gives: also where the edit lets a word move up to the line before, joins
// or splits paragraphs, or changes a word broken over several lines.
TEST(FieldLines, AnEditGivesTheLinesOfTheWholeText) {
    struct Case {
        const char* what;
        std::string text;
        Edit edit;
    };
    const std::string para = "one two three four five six\nseven eight nine";
    const std::string path = "see /usr/share/sounds/long/path here";
    const std::vector<Case> cases = {
        {"a letter typed inside a word", para, {10, 10, "x"}},
        {"a word shortened to fit on the line before", "aaaa bbbbbb cc", {5, 8, ""}},
        {"the space a wrap took deleted", para, {7, 8, ""}},
        {"a space typed into a word", para, {10, 10, " "}},
        {"a line feed typed", para, {14, 14, "\n"}},
        {"a line feed deleted", para, {27, 28, ""}},
        {"a broken word shortened to fit beside the word before",
         "x abcdefghijklmnopqrstuvwxyz y",
         {4, 28, ""}},
        {"a broken word made longer", "x abcdefghijklmnopqrstuvwxyz y", {20, 20, "0123456789"}},
        {"a slash typed into a path", path, {18, 18, "/"}},
        {"typed at the start", para, {0, 0, "Zero "}},
        {"typed at the end", para, {para.size(), para.size(), " ten"}},
        {"everything replaced", para, {0, para.size(), "new"}},
        {"everything deleted", para, {0, para.size(), ""}},
        {"a tab typed", para, {3, 4, "\t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldLines lines = FieldLines::of(c.text, 80, tens);
        const std::string after = c.edit.applied(c.text);
        lines.follow(after, c.edit.change(), 80, tens);
        EXPECT_EQ(spans(lines), spans(FieldLines::of(after, 80, tens)));
    }
}

// Random edits of random texts, each followed alone or two together (as the
// edits of one frame are): the lines always are those of the whole text.
TEST(FieldLines, RandomEditsGiveTheLinesOfTheWholeText) {
    std::mt19937 random(88);
    const std::string letters = "abcdefgh   /-\t\n";
    const auto some_text = [&](std::size_t n) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i)
            t += letters[random() % letters.size()];
        return t;
    };
    const auto some_edit = [&](const std::string& text) {
        const std::size_t from = random() % (text.size() + 1);
        const std::size_t to = std::min(text.size(), from + random() % 12);
        return Edit{from, random() % 4 == 0 ? from : to, some_text(random() % 14)};
    };
    int failures = 0;
    for (int round = 0; round < 300 && failures < 3; ++round) {
        std::string text = some_text(20 + random() % 300);
        const float width = 40.0f + static_cast<float>(random() % 120);
        FieldLines lines = FieldLines::of(text, width, tens);
        for (int i = 0; i < 20 && failures < 3; ++i) {
            const Edit first = some_edit(text);
            const std::string between = first.applied(text);
            TextChange change = first.change();
            std::string after = between;
            if (random() % 2 == 0) {
                const Edit second = some_edit(between);
                after = second.applied(between);
                change = change.then(second.change());
            }
            lines.follow(after, change, width, tens);
            if (spans(lines) != spans(FieldLines::of(after, width, tens))) {
                ADD_FAILURE() << "at width " << width << ", \"" << text << "\" became \"" << after
                              << "\"";
                ++failures;
                lines = FieldLines::of(after, width, tens);
            }
            text = after;
        }
    }
}

// An edit in a long text measures the lines around it only, as many in a
// text of ten thousand lines as in one of ten, whether its line feeds are
// many or none.
TEST(FieldLines, AnEditMeasuresOnlyTheLinesAroundIt) {
    const std::string sentence = "Each voice plays a detuned pair of saws. ";
    for (const bool feeds : {false, true}) {
        SCOPED_TRACE(feeds ? "a line feed a sentence" : "one paragraph");
        const auto measured = [&](std::size_t sentences) {
            std::string text;
            for (std::size_t i = 0; i < sentences; ++i)
                text += sentence + (feeds ? "\n" : "");
            FieldLines lines = FieldLines::of(text, 200, tens);
            const std::size_t at =
                text.size() / 2 / (sentence.size() + feeds) * (sentence.size() + feeds) +
                8; // inside "voice"
            const Edit typed{at, at, "x"};
            std::size_t bytes = 0;
            lines.follow(typed.applied(text), typed.change(), 200, [&](std::string_view s) {
                bytes += s.size();
                return tens(s);
            });
            return bytes;
        };
        const std::size_t few = measured(4);
        const std::size_t many = measured(4000);
        EXPECT_GT(many, 0u);
        EXPECT_EQ(many, few);
        EXPECT_LT(many, 20 * sentence.size()) << "more than the lines around the edit";
    }
}

// The history: typing letter by letter is one step, and every step gives
// back exactly the text it began with.
TEST(FieldText, UndoAndRedoGiveBackEachStep) {
    FieldText t;
    for (const char* c : {"w", "a", "r", "m"})
        t.type(c);
    t.type("\n");
    t.type("p");
    t.type("a");
    t.type("d");
    EXPECT_EQ(t.text(), "warm\npad");
    t.erase_back(false);
    t.erase_back(false);
    EXPECT_EQ(t.text(), "warm\np");
    t.select(0, 4);
    t.paste("cold\r\nsoft");
    EXPECT_EQ(t.text(), "cold\nsoft\np");
    const std::vector<std::string> back = {"warm\np", "warm\npad", "warm\n", "warm", ""};
    for (const std::string& want : back) {
        ASSERT_TRUE(t.undo());
        EXPECT_EQ(t.text(), want);
    }
    EXPECT_FALSE(t.undo());
    ASSERT_TRUE(t.redo());
    EXPECT_EQ(t.text(), "warm");
    t.type("!");
    EXPECT_FALSE(t.redo()) << "an edit ends what could be redone";
}

// Random edits, moves and selections: undoing every step gives back the
// text they began with, redoing every step the text they ended with, and the
// lines that follow what the text says it changed are the lines of the text.
TEST(FieldText, RandomEditsUndoRedoAndTheirLines) {
    std::mt19937 random(1088);
    int failures = 0;
    for (int round = 0; round < 100 && failures == 0; ++round) {
        const std::string start = "one two\tthree\nfour five six seven";
        FieldText t(start);
        FieldLines lines = FieldLines::of(t.text(), 60, tens);
        (void)t.take_change();
        std::string story;
        for (int i = 0; i < 60; ++i) {
            const std::size_t place = random() % (t.text().size() + 1);
            switch (random() % 8) {
            case 0:
                t.move_to(place, random() % 2 == 0);
                story += " move";
                break;
            case 1:
            case 2:
                t.type(random() % 5 == 0 ? "\n" : random() % 2 == 0 ? "x" : " ");
                story += " type";
                break;
            case 3:
                t.erase_back(random() % 3 == 0);
                story += " back";
                break;
            case 4:
                t.erase_forward(random() % 3 == 0);
                story += " forward";
                break;
            case 5:
                t.paste(random() % 2 == 0 ? "pasted\ttext" : "");
                story += " paste";
                break;
            case 6:
                (void)t.cut();
                story += " cut";
                break;
            default:
                t.select(place, random() % (t.text().size() + 1));
                story += " select";
                break;
            }
            if (const auto change = t.take_change())
                lines.follow(t.text(), *change, 60, tens);
        }
        const std::string end = t.text();
        EXPECT_EQ(spans(lines), spans(FieldLines::of(end, 60, tens))) << story;
        while (t.undo()) {
        }
        EXPECT_EQ(t.text(), start) << story;
        while (t.redo()) {
        }
        EXPECT_EQ(t.text(), end) << story;
        failures += ::testing::Test::HasFailure() ? 1 : 0;
    }
}

TEST(FieldText, WordsAndCharactersBeyondAscii) {
    FieldText t("saw   wave\xC3\xA9 pulse");
    EXPECT_EQ(t.next_word(0), 3u);
    EXPECT_EQ(t.next_word(3), 12u);
    EXPECT_EQ(t.prev_word(12), 6u);
    EXPECT_EQ(t.next_char(10), 12u) << "é is one character of two bytes";
    EXPECT_EQ(t.prev_char(12), 10u);
    EXPECT_EQ(t.word_at(7), (std::pair<std::size_t, std::size_t>{6, 12}));
    t.move_to(11, false);
    EXPECT_EQ(t.cursor(), 10u) << "a place inside a character goes to its start";
    EXPECT_EQ(field_characters("a\tb\x01\r\nc\rd\xC2\x85"), "a\tb\nc\nd");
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

// A focused field of the notes' size, driven by keys as a user types them.
struct Field {
    widgets::test::Installed f;
    const Rect rect{{20, 20}, {320, 160}};
    std::string text = long_notes;
    bool focus = true;
    void frame(std::vector<Event> events) {
        f.driver.step(std::move(events), [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            Ui::TextEditOptions options;
            options.multiline = true;
            options.font = FontId::proportional(12);
            options.focus = focus;
            focus = false;
            ui.text_edit(rect, Id("notes"), text, options);
        });
    }
    void press(Key k, Modifiers m = {}) {
        frame({FrameDriver::key(k, true, m), FrameDriver::key(k, false, m)});
    }
    std::string copied() const {
        return f.driver.copied().empty() ? std::string() : f.driver.copied().back();
    }
    // The cursor at the start of the second line, right after the wrap.
    void to_second_line() {
        press(Key::Home, {.ctrl = true});
        press(Key::ArrowDown);
        press(Key::Home);
    }
    // The last word of the first line and the first of the second selected,
    // with the space between them that the wrap took.
    void select_across_the_wrap() {
        to_second_line();
        press(Key::ArrowLeft, {.ctrl = true});
        press(Key::ArrowRight, {.ctrl = true, .shift = true});
        press(Key::ArrowRight, {.ctrl = true, .shift = true});
    }
};

constexpr Modifiers ctrl{.ctrl = true};

TEST(WrappedField, EditsAcrossAWrapKeepTheTypedText) {
    // The two words around the first wrap, as the field selects them.
    std::string around;
    {
        Field probe;
        probe.frame({});
        probe.select_across_the_wrap();
        probe.press(Key::C, ctrl);
        around = probe.copied();
        ASSERT_EQ(probe.text, long_notes);
    }
    const std::size_t at = long_notes.find(around);
    ASSERT_NE(at, std::string::npos) << "copied \"" << around << "\"";
    ASSERT_EQ(std::count(around.begin(), around.end(), ' '), 1) << around;
    const std::size_t space = at + around.find(' '); // the space the wrap took
    const std::string without = long_notes.substr(0, at) + long_notes.substr(at + around.size());
    const auto with_at = [&](std::size_t place, const std::string& s) {
        return long_notes.substr(0, place) + s + long_notes.substr(place);
    };

    struct Case {
        const char* what;
        std::function<void(Field&)> act;
        std::string text;
        std::string copied; // empty: nothing was copied
    };
    const std::vector<Case> cases = {
        {"copy across the wrap", [](Field& f) { f.press(Key::C, ctrl); }, long_notes, around},
        {"cut across the wrap", [](Field& f) { f.press(Key::X, ctrl); }, without, around},
        {"cut, undo",
         [](Field& f) {
             f.press(Key::X, ctrl);
             f.press(Key::Z, ctrl);
         },
         long_notes, around},
        {"cut, undo, redo",
         [](Field& f) {
             f.press(Key::X, ctrl);
             f.press(Key::Z, ctrl);
             f.press(Key::Y, ctrl);
         },
         without, around},
        {"backspace, undo, copy all",
         [](Field& f) {
             f.press(Key::Backspace);
             f.press(Key::Z, ctrl);
             f.press(Key::A, ctrl);
             f.press(Key::C, ctrl);
         },
         long_notes, long_notes},
        {"backspace, undo, redo with Shift",
         [](Field& f) {
             f.press(Key::Backspace);
             f.press(Key::Z, ctrl);
             f.press(Key::Z, {.ctrl = true, .shift = true});
         },
         without, ""},
        {"typing over the selection, undo",
         [](Field& f) {
             f.frame({FrameDriver::text("x")});
             f.press(Key::Z, ctrl);
         },
         long_notes, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        f.frame({});
        f.select_across_the_wrap();
        c.act(f);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.copied(), c.copied);
    }

    // Typing where a line wraps: at the end of the first line (before the
    // space the wrap took) and at the start of the second (after it).
    const std::vector<Case> at_wrap = {
        {"at the end of the line",
         [](Field& f) {
             f.press(Key::Home, ctrl);
             f.press(Key::End);
             f.frame({FrameDriver::text("!")});
         },
         with_at(space, "!"), ""},
        {"at the start of the next line",
         [](Field& f) {
             f.to_second_line();
             f.frame({FrameDriver::text("new ")});
         },
         with_at(space + 1, "new "), ""},
        {"a line feed typed and taken back",
         [](Field& f) {
             f.to_second_line();
             f.press(Key::Enter);
             f.press(Key::Backspace);
         },
         long_notes, ""},
        {"the wrap's space deleted, then undone",
         [](Field& f) {
             f.to_second_line();
             f.press(Key::Backspace);
             f.press(Key::Z, ctrl);
         },
         long_notes, ""},
        {"the wrap's space deleted",
         [](Field& f) {
             f.press(Key::Home, ctrl);
             f.press(Key::End);
             f.press(Key::Delete);
         },
         long_notes.substr(0, space) + long_notes.substr(space + 1), ""},
        {"all selected and copied",
         [](Field& f) {
             f.press(Key::A, ctrl);
             f.frame({event::Copy{}});
         },
         long_notes, long_notes},
    };
    for (const Case& c : at_wrap) {
        SCOPED_TRACE(c.what);
        Field f;
        f.frame({});
        c.act(f);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.copied(), c.copied);
    }
}

// A paste keeps the line feeds it brings, and a cut and a paste move text.
TEST(WrappedField, PastedLinesAndMovedText) {
    Field f;
    f.text = "first";
    f.frame({});
    f.press(Key::End, ctrl);
    f.frame({event::Paste{"\r\nsecond\r\nthird"}});
    EXPECT_EQ(f.text, "first\nsecond\nthird");
    f.press(Key::ArrowUp, {.shift = true});
    f.press(Key::End, {.shift = true});
    f.frame({event::Cut{}});
    EXPECT_EQ(f.copied(), "\nthird");
    f.press(Key::Home, ctrl);
    f.frame({event::Paste{f.copied()}});
    EXPECT_EQ(f.text, "\nthirdfirst\nsecond");
}

// A press and a drag select from where the press went down to where the
// pointer is, across lines, even when the moves come in the press's frame;
// a double press selects the word under it.
TEST(WrappedField, ThePointerSelects) {
    Field f;
    f.text = "Line 1: a saw and a pulse\nLine 2: a saw and a pulse\nLine 3";
    f.frame({});
    // Lines 12 points apart from 4 points below the field's top.
    const Vec2 first = f.rect.min + Vec2{20, 10};
    const Vec2 second = f.rect.min + Vec2{180, 22};
    f.frame({FrameDriver::move(first), FrameDriver::press(first), FrameDriver::move(second),
             FrameDriver::release(second)});
    f.press(Key::C, ctrl);
    const std::string dragged = f.copied();
    EXPECT_NE(dragged.find("\nLine 2: a"), std::string::npos) << dragged;
    EXPECT_NE(f.text.find(dragged), std::string::npos) << dragged;
    EXPECT_NE(dragged.front(), 'L') << "the selection begins where the press went down";

    f.frame(FrameDriver::click(second));
    f.frame(FrameDriver::click(second));
    f.press(Key::C, ctrl);
    const std::string word = f.copied();
    EXPECT_FALSE(word.empty());
    EXPECT_EQ(word.find_first_of(" \n"), std::string::npos) << word;
    EXPECT_NE(f.text.find(word), std::string::npos) << word;
}

// Typed past the last line, the field scrolls so that the cursor stays in
// sight; the text keeps every line.
TEST(WrappedField, TheCursorStaysInSight) {
    Field f;
    f.text.clear();
    f.frame({});
    for (int i = 0; i < 30; ++i) {
        f.frame({FrameDriver::text("line " + std::to_string(i))});
        f.press(Key::Enter);
    }
    f.frame({FrameDriver::text("last")});
    f.frame({});
    // The field's scrolling window shows its foot, where the cursor is.
    char name[64];
    std::snprintf(name, sizeof name, "##kel-layer-middle/%08X",
                  Id("notes").with("lines").imgui_id());
    float scroll = 0;
    float most = -1;
    f.f.driver.step({}, [&](Context&) {
        if (const ImGuiWindow* w = ImGui::FindWindowByName(name)) {
            scroll = w->Scroll.y;
            most = w->ScrollMax.y;
        }
    });
    EXPECT_GT(most, 0.0f);
    EXPECT_FLOAT_EQ(scroll, most);
    EXPECT_EQ(std::count(f.text.begin(), f.text.end(), '\n'), 30);
    EXPECT_TRUE(f.text.ends_with("line 29\nlast"));
}

} // namespace
} // namespace kelvane_ui::gui
