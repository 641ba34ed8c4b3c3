// Keys typed into a text field land in the order typed, however the window
// hands them to the frames: each key sequence below is typed into an empty
// field with the frames falling between its events in every way of cutting
// it into up to three frames, one event a frame, and a sample of other cuts.
// A frame takes what came since the last one, and the frames come no faster
// for it: what a frame leaves queued waits for the next.

#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/testing/text_field.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace kelvane_ui::gui {
namespace {

// What the window hands on for one X event: a key going down (its text, then
// the key) or up, or a paste.
using Unit = std::vector<Event>;

Key key_of(std::string_view name) {
    if (name == "Return")
        return Key::Enter;
    if (name == "BackSpace")
        return Key::Backspace;
    return key_from_name(name);
}

// A key in xdotool's words ("shift+l", "ctrl+a", "Return", "BackSpace",
// "Left"), pressed and let go; "paste:" and a text is Ctrl+V with that text
// on the clipboard, which the window hands on as a paste and the key's
// release.
std::vector<Unit> stroke(std::string_view what) {
    if (what.starts_with("paste:"))
        return {{event::Paste{std::string(what.substr(6))}},
                {event::KeyEvent{Key::V, std::nullopt, false, false, {false, true, false}}}};
    Modifiers m;
    for (std::size_t plus; (plus = what.find('+')) != std::string_view::npos && what.size() > 1;) {
        const std::string_view mod = what.substr(0, plus);
        m.shift = m.shift || mod == "shift";
        m.ctrl = m.ctrl || mod == "ctrl";
        m.alt = m.alt || mod == "alt";
        what.remove_prefix(plus + 1);
    }
    const Key k = key_of(what);
    Unit down;
    if (what.size() == 1 && !m.ctrl) {
        const char c = m.shift
                           ? static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])))
                           : what[0];
        down.push_back(event::Text{std::string(1, c)});
    }
    down.push_back(event::KeyEvent{k, std::nullopt, true, false, m});
    return {down, {event::KeyEvent{k, std::nullopt, false, false, m}}};
}

// A unit as the failure shows it: "a", "Enter up", "paste".
std::string shown(const Unit& u) {
    for (const Event& e : u) {
        if (const auto* k = std::get_if<event::KeyEvent>(&e))
            return std::string(key_name(k->key)) + (k->pressed ? "" : " up");
        if (std::holds_alternative<event::Paste>(e))
            return "paste";
    }
    return "?";
}

// With `changes`, as the window tells them: Ctrl going down before a key
// with Ctrl, and up after it, as events of their own.
std::vector<Unit> units_of(const std::vector<std::string_view>& keys, bool changes = false) {
    std::vector<Unit> out;
    for (std::string_view k : keys) {
        std::vector<Unit> s = stroke(k);
        if (changes && k.starts_with("ctrl+")) {
            s.front().insert(s.front().begin(), event::ModifiersChanged{{false, true, false}});
            s.back().push_back(event::ModifiersChanged{});
        }
        for (Unit& u : s)
            out.push_back(std::move(u));
    }
    return out;
}

// Ways of cutting n units into frames: bit i set cuts after unit i.
std::vector<std::vector<bool>> cuttings(std::size_t n) {
    std::vector<std::vector<bool>> out;
    const std::size_t gaps = n - 1;
    out.emplace_back(gaps, false);
    out.emplace_back(gaps, true);
    for (std::size_t a = 0; a < gaps; ++a) {
        for (std::size_t b = a; b < gaps; ++b) {
            std::vector<bool> c(gaps, false);
            c[a] = c[b] = true;
            out.push_back(std::move(c));
        }
    }
    std::mt19937 random(83);
    for (int i = 0; i < 150; ++i) {
        std::vector<bool> c(gaps);
        for (std::size_t g = 0; g < gaps; ++g)
            c[g] = random() % 3 == 0;
        out.push_back(std::move(c));
    }
    return out;
}

struct Case {
    const char* what;
    std::vector<std::string_view> keys;
    bool multiline;
    std::string want;
    bool modifier_changes = false;          // Ctrl's changes as events of their own
    std::optional<std::string> copied = {}; // what the keys copy, when they do
};

TEST(TypingOrder, EveryKeyLandsWhereItWasTypedHoweverTheFramesFall) {
    const Case cases[] = {
        {"Enter and BackSpace among letters",
         {"w", "Return", "a", "b", "BackSpace", "c", "Return", "shift+l", "i", "n", "e", "2"},
         true,
         "w\nac\nLine2"},
        {"BackSpaces in a name",
         {"a", "b", "BackSpace", "c", "d", "BackSpace", "BackSpace", "x", "y"},
         false,
         "axy"},
        {"arrows and Delete",
         {"a", "b", "c", "Left", "Left", "Delete", "x", "End", "y"},
         false,
         "axcy"},
        {"a selection made with Shift",
         {"a", "b", "c", "shift+Left", "shift+Left", "x"},
         false,
         "ax"},
        {"capitals", {"shift+h", "i", "shift+t", "shift+o", "p"}, false, "HiTOp"},
        {"Ctrl+A replaced by typing", {"a", "b", "ctrl+a", "x", "y"}, false, "xy"},
        {"a paste between keys", {"a", "paste:XY", "b", "BackSpace", "c"}, false, "aXYc"},
        {"a paste of lines", {"a", "paste:1\n2", "Return", "b"}, true, "a1\n2\nb"},
        {"Enter ends a name", {"a", "b", "Return", "c", "d"}, false, "ab"},
        // The library's field takes no text while Ctrl is held: what was typed
        // just before Ctrl went down still lands, and a copy copies it.
        {"text, then Ctrl going down",
         {"o", "u", "t", "ctrl+a", "ctrl+c", "End", "x"},
         false,
         "outx",
         true,
         "out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Unit> units = units_of(c.keys, c.modifier_changes);
        testing::FrameDriver d;
        std::string text;
        const Rect field = testing::text_field_rect(c.multiline);
        const testing::FrameDriver::UiFn ui = testing::text_field(text, c.multiline);
        std::optional<std::string> copied;
        const auto frame = [&](std::vector<Event> events) {
            RawInput in;
            in.time = d.time += d.frame_time;
            in.screen_size = d.screen;
            in.events = std::move(events);
            if (FullOutput out = d.ctx().run(in, ui); out.platform.copied_text)
                copied = out.platform.copied_text;
        };
        d.run(2, ui);
        int failures = 0;
        for (const std::vector<bool>& cuts : cuttings(units.size())) {
            // Into the empty field, as a user clicks into it.
            text.clear();
            copied.reset();
            d.step(testing::FrameDriver::click(field.center()), ui);
            d.run(1, ui);
            ASSERT_TRUE(d.ctx().wants_keyboard_input());

            std::vector<Event> pending;
            for (std::size_t i = 0; i < units.size(); ++i) {
                pending.insert(pending.end(), units[i].begin(), units[i].end());
                if (i + 1 == units.size() || cuts[i])
                    frame(std::exchange(pending, {}));
            }
            for (int i = 0; i < 200 && d.ctx().has_queued_input(); ++i)
                frame({});
            d.run(1, ui);
            if ((text != c.want || (c.copied && copied != c.copied)) && ++failures <= 3) {
                std::string split;
                for (std::size_t i = 0; i < units.size(); ++i)
                    split += (i > 0 && cuts[i - 1] ? " | " : i > 0 ? ", " : " ") + shown(units[i]);
                ADD_FAILURE() << "typed \"" << text << "\", copied \"" << copied.value_or("")
                              << "\", frames:" << split;
            }
            // Out of the field again.
            d.step(testing::FrameDriver::click({600, 500}), ui);
            d.run(1, ui);
        }
        EXPECT_EQ(failures, 0);
    }
}

// Words with capitals typed faster than the frames come go into the field in
// the frame that takes them: Shift going down and up between the letters
// costs no frame of its own, nor does a letter typed twice; in a name's field
// and in the notes' many-line field alike.
TEST(TypingOrder, ShiftBetweenLettersCostsNoFrame) {
    for (const bool multiline : {false, true}) {
        SCOPED_TRACE(multiline ? "many lines" : "one line");
        testing::FrameDriver d;
        std::string text;
        const auto ui = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            Ui::TextEditOptions options;
            options.multiline = multiline;
            ui.text_edit({{10, 10}, {400, multiline ? 120.0f : 34.0f}}, Id("field"), text, options);
        };
        d.run(2, ui);
        d.step(testing::FrameDriver::click({200, 20}), ui);
        d.run(1, ui);
        ASSERT_TRUE(d.ctx().wants_keyboard_input());
        std::vector<Event> typed;
        for (std::string_view k :
             {"shift+h", "e", "l", "l", "o", "shift+w", "shift+o", "r", "l", "d"})
            for (const Unit& u : stroke(k))
                typed.insert(typed.end(), u.begin(), u.end());
        RawInput in;
        in.time = d.time += d.frame_time;
        in.screen_size = d.screen;
        in.events = std::move(typed);
        d.ctx().run(in, ui);
        EXPECT_EQ(text, "HelloWOrld") << "in the one frame";
    }
}

} // namespace
} // namespace kelvane_ui::gui
