// A key held down in a text field repeats as the window system repeats it,
// and each repeat acts as a press of its own, however the frames fall between
// them (all handed on at once by a busy or stopped program, or one a frame):
// BackSpace and Delete held take a character a repeat, an arrow held moves
// the cursor a character a repeat, with Shift it selects one more, a letter
// held types itself again; in the one-line field as in the many-line one.

#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/testing/text_field.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

constexpr Modifiers shift{false, false, true};

// Key `k` held with `m`: its press, `repeats` repeats and its release, each
// press and repeat after `typed` when the key types.
std::vector<Event> held(Key k, int repeats, Modifiers m = {}, const std::string& typed = "") {
    std::vector<Event> out;
    for (int r = 0; r <= repeats; ++r) {
        if (!typed.empty())
            out.push_back(event::Text{typed});
        out.push_back(event::KeyEvent{k, std::nullopt, true, r > 0, m});
    }
    out.push_back(event::KeyEvent{k, std::nullopt, false, false, m});
    return out;
}

std::vector<Event> joined(std::initializer_list<std::vector<Event>> parts) {
    std::vector<Event> out;
    for (const std::vector<Event>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(HeldKeys, EachRepeatActsInATextFieldHoweverTheFramesFall) {
    struct Case {
        const char* what;
        std::vector<Event> batch;
        std::string want; // from "abcdefgh", the cursor at its end
    };
    const Case cases[] = {
        {"BackSpace held", held(Key::Backspace, 4), "abc"},
        {"Delete held from the start", joined({held(Key::Home, 0), held(Key::Delete, 3)}), "efgh"},
        {"Left held, then a letter", joined({held(Key::ArrowLeft, 2), held(Key::X, 0, {}, "x")}),
         "abcdexfgh"},
        {"Shift+Left held, then a letter",
         joined({{event::ModifiersChanged{shift}},
                 held(Key::ArrowLeft, 3, shift),
                 {event::ModifiersChanged{}},
                 held(Key::X, 0, {}, "x")}),
         "abcdx"},
        {"a letter held", held(Key::A, 3, {}, "a"), "abcdefghaaaa"},
    };
    for (const bool multiline : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (multiline ? ", many-line field" : ""));
            FrameDriver d;
            std::string text;
            const Rect field = testing::text_field_rect(multiline);
            const FrameDriver::UiFn ui = testing::text_field(text, multiline);
            d.run(2, ui);
            const auto typed = [&](const std::vector<bool>& cuts) {
                text = "abcdefgh";
                d.step(FrameDriver::click(field.center()), ui);
                d.run(1, ui);
                EXPECT_TRUE(d.ctx().wants_keyboard_input());
                d.run_script({held(Key::End, 0)}, ui);
                d.feed(c.batch, cuts, ui);
                d.run(1, ui);
                const std::string got = text;
                // Out of the field again.
                d.step(FrameDriver::click({600, 500}), ui);
                d.run(1, ui);
                return got;
            };
            EXPECT_EQ(typed(std::vector<bool>(c.batch.size() - 1, true)), c.want)
                << "one event a frame";
            int failures = 0;
            for (const std::vector<bool>& cuts : testing::every_cut(c.batch.size())) {
                const std::string got = typed(cuts);
                if (got != c.want && ++failures <= 3)
                    ADD_FAILURE() << "\"" << got << "\" with frames "
                                  << testing::shown_cut(c.batch, cuts);
            }
        }
    }
}

} // namespace
} // namespace kelvane_ui::gui
