#include "editor_fixture.hpp"
#include "kelplugin/modules.hpp"

#include <algorithm>
#include <limits>

namespace {

using kel_test::EditorTest;
using kelvane_ui::gui::Key;
using kelvane_ui::gui::Modifiers;
using kelvane_ui::testing::FrameDriver;

std::string published_notes(kelplugin::Shared& shared) {
    std::lock_guard guard(shared.published.lock);
    return shared.published.value.patch->notes;
}

class NotesTest : public EditorTest {
protected:
    void type(const std::string& text) {
        window->notes.buffer = text;
        window->notes.dirty = true;
        window->notes.edited_at = driver.time;
    }
};

TEST_F(NotesTest, WrittenAfterAPauseOfSixTenthsOfASecond) {
    write_settings("\"notes_open\": true");
    make();
    step();
    type("warm pad");
    driver.time += 0.5;
    step();
    EXPECT_NE(published_notes(shared), "warm pad");
    driver.time += 0.15;
    step();
    EXPECT_EQ(published_notes(shared), "warm pad");
    EXPECT_TRUE(shared.kept_file()->edited);
    std::lock_guard guard(shared.info.lock);
    EXPECT_EQ(shared.info.value.notes, "warm pad");
}

TEST_F(NotesTest, WrittenAtOnceWhenTheFieldLosesFocusOrThePanelIsClosed) {
    write_settings("\"notes_open\": true");
    make();
    step();
    type("focus gone");
    window->notes.edited_at = -std::numeric_limits<double>::infinity();
    step();
    EXPECT_EQ(published_notes(shared), "focus gone");

    window->settings.notes_open = false;
    type("panel closed");
    step();
    EXPECT_EQ(published_notes(shared), "panel closed");
}

// The window closes before the pause is over: what was typed last still goes
// into the patch the host or the program saves.
TEST_F(NotesTest, WrittenWhenTheEditorCloses) {
    write_settings("\"notes_open\": true");
    make();
    step();
    type("closing soon");
    driver.time += 0.1;
    step();
    EXPECT_NE(published_notes(shared), "closing soon");
    window.reset();
    EXPECT_EQ(published_notes(shared), "closing soon");
    EXPECT_TRUE(shared.kept_file()->edited);
}

TEST_F(NotesTest, TypingThenClickingElsewhereWritesInTheNextFrame) {
    write_settings("\"notes_open\": true");
    make();
    step();
    ASSERT_TRUE(window->placed.notes);
    step(FrameDriver::click(window->placed.notes->center()));
    step({FrameDriver::text("bright")});
    EXPECT_TRUE(window->notes.dirty);
    EXPECT_NE(published_notes(shared), "bright");
    step(FrameDriver::click({600, 200})); // the play view, at once
    step();
    EXPECT_EQ(published_notes(shared), "bright");
}

// A line that wraps in the field; the words around a wrap selected, deleted
// and the deletion undone: the notes the patch keeps are the line as typed,
// and Ctrl+A, Ctrl+C copies it so.
TEST_F(NotesTest, EditsAcrossAWrapAreKeptAsTyped) {
    write_settings("\"notes_open\": true");
    make();
    step();
    ASSERT_TRUE(window->placed.notes);
    std::string line;
    for (int i = 1; i <= 60; ++i)
        line += (i > 1 ? " word" : "word") + std::to_string(i);
    const auto press = [&](Key k, Modifiers m = {}) {
        step({FrameDriver::key(k, true, m), FrameDriver::key(k, false, m)});
    };
    step(FrameDriver::click(window->placed.notes->center()));
    press(Key::A, {.ctrl = true});
    press(Key::Backspace);
    step({FrameDriver::text(line)});
    // The start of the second line, back to the last word of the first, and
    // the two words around the wrap selected.
    press(Key::Home, {.ctrl = true});
    press(Key::ArrowDown);
    press(Key::Home);
    press(Key::ArrowLeft, {.ctrl = true});
    press(Key::ArrowRight, {.ctrl = true, .shift = true});
    press(Key::ArrowRight, {.ctrl = true, .shift = true});
    press(Key::C, {.ctrl = true});
    ASSERT_FALSE(driver.copied().empty());
    const std::string around = driver.copied().back();
    EXPECT_NE(line.find(around), std::string::npos) << around;
    EXPECT_EQ(std::count(around.begin(), around.end(), ' '), 1) << around;
    press(Key::Backspace);
    EXPECT_EQ(window->notes.buffer.find(around), std::string::npos);
    press(Key::Z, {.ctrl = true});
    EXPECT_EQ(window->notes.buffer, line);
    driver.time += 0.7;
    step();
    EXPECT_EQ(published_notes(shared), line);
    press(Key::A, {.ctrl = true});
    press(Key::C, {.ctrl = true});
    EXPECT_EQ(driver.copied().back(), line);
}

class KeysTest : public EditorTest {
protected:
    void SetUp() override {
        kelplugin::STANDALONE = true;
        make();
        step();
        ASSERT_TRUE(window->keys.enabled);
    }
    void TearDown() override { kelplugin::STANDALONE = false; }

    std::vector<keyboards::Event> sent() {
        std::vector<keyboards::Event> out;
        keyboards::Event e;
        while (shared.notes.pop(e))
            out.push_back(e);
        return out;
    }
    void press(Key k, Modifiers m = {}) { step({FrameDriver::key(k, true, m)}); }
    void release(Key k, Modifiers m = {}) { step({FrameDriver::key(k, false, m)}); }
};

TEST_F(KeysTest, APlaysMiddleCAndOctaveChangesKeepHeldIds) {
    press(Key::A);
    auto on = sent();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].kind, keyboards::Event::note_on);
    EXPECT_EQ(on[0].key, 60);
    EXPECT_EQ(on[0].id, 0u | (1u << 30));
    EXPECT_FLOAT_EQ(on[0].value, 0.8f);
    press(Key::X);
    EXPECT_TRUE(sent().empty());
    release(Key::A);
    auto off = sent();
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].kind, keyboards::Event::note_off);
    EXPECT_EQ(off[0].key, 60);
    EXPECT_EQ(window->keys.octave, 5);
}

TEST_F(KeysTest, OctaveStaysWithinItsLimits) {
    for (int i = 0; i < 12; ++i)
        press(Key::X);
    EXPECT_EQ(window->keys.octave, 8);
    step({FrameDriver::key(Key::P), FrameDriver::key(Key::K)});
    auto notes = sent();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].key, 123);
    EXPECT_EQ(notes[1].key, 120);
    for (int i = 0; i < 12; ++i)
        press(Key::Z);
    EXPECT_EQ(window->keys.octave, 0);
}

// Repeats play nothing; a key let go with Ctrl or Alt held still ends its
// note; Ctrl or Alt with a key plays nothing.
TEST_F(KeysTest, RepeatsAndModifiers) {
    constexpr Modifiers ctrl{false, true, false};
    constexpr Modifiers alt{true, false, false};
    press(Key::A);
    press(Key::S);
    EXPECT_EQ(sent().size(), 2u);
    step({kelvane_ui::gui::event::KeyEvent{Key::A, std::nullopt, true, true, {}}});
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(window->keys.held.size(), 2u);

    release(Key::A, ctrl);
    release(Key::S, alt);
    auto off = sent();
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].key, 60);
    EXPECT_EQ(off[1].key, 62);
    EXPECT_TRUE(window->keys.held.empty());

    press(Key::D, ctrl);
    press(Key::D, alt);
    EXPECT_TRUE(sent().empty());
}

// Shift going down or up while notes sound releases them all (the key might
// go up as another letter); a key played with Shift sounds until Shift goes.
TEST_F(KeysTest, ShiftReleasesEveryHeldNote) {
    constexpr Modifiers shift{false, false, true};
    press(Key::A);
    press(Key::S);
    EXPECT_EQ(sent().size(), 2u);
    driver.modifiers = shift;
    step();
    auto off = sent();
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].kind, keyboards::Event::note_off);
    EXPECT_EQ(off[0].key, 60);
    EXPECT_EQ(off[1].key, 62);
    EXPECT_TRUE(window->keys.held.empty());
    // The keys still held repeat, and go up, under Shift: nothing more.
    step({kelvane_ui::gui::event::KeyEvent{Key::A, std::nullopt, true, true, shift}});
    release(Key::A, shift);
    EXPECT_TRUE(sent().empty());

    press(Key::D, shift);
    auto on = sent();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].kind, keyboards::Event::note_on);
    EXPECT_EQ(on[0].key, 64);
    driver.modifiers = {};
    step();
    off = sent();
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].kind, keyboards::Event::note_off);
    EXPECT_EQ(off[0].key, 64);
    release(Key::D);
    EXPECT_TRUE(sent().empty());
}

TEST_F(KeysTest, LosingFocusReleasesEverything) {
    press(Key::A);
    sent();
    driver.focused = false;
    step();
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_TRUE(window->keys.held.empty());
}

} // namespace
