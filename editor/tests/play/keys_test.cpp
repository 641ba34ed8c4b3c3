/*
 * Checks the on-screen keyboard panel, from its colour, name and info-line helpers to the notes it
 * queues. The panel tests turn layout coordinates into screen points, send mouse or touch events
 * there through the headless driver, and drain the note queue to see what was played. Draining
 * empties the queue, so each check sees only the events since the last one. Held touches stay in
 * the Keys state between frames, which is why the order of frames matters.
 */
#include "kelplugin/editor/keys.hpp"
#include "keyboards/hit.hpp"
#include "keyboards/layouts.hpp"
#include "play_fixture.hpp"

#include <limits>

using namespace kelplugin::editor::keys;
using kelvane_ui::Color32;
using kelvane_ui::testing::FrameDriver;
namespace gui = kelvane_ui::gui;

TEST(KeyFigures, ParseColor) {
    // The digits are read as one hexadecimal number, not as pairs or shorthand: "#fff" is
    // 0x000fff, so red 0, green 15, blue 255. A leading plus is accepted and a minus refused. With
    // eight digits the top byte is dropped and alpha stays 255. A number beyond 32 bits, as in
    // "#1ffffffff", gives no colour.
    const struct {
        const char* text;
        std::optional<Color32> colour;
    } cases[] = {{"#d6d6d6", Color32{214, 214, 214, 255}},
                 {"#fff", Color32{0, 15, 255, 255}},
                 {"#+10", Color32{0, 0, 16, 255}},
                 {"#80ff0000", Color32{255, 0, 0, 255}},
                 {"#", std::nullopt},
                 {"#+", std::nullopt},
                 {"#-1", std::nullopt},
                 {"#1ffffffff", std::nullopt},
                 {"#xyz", std::nullopt},
                 {"fff", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parse_color(c.text), c.colour) << c.text;
}

TEST(KeyFigures, NamesPointersAndInfo) {
    EXPECT_EQ(note_name(60), "C4");
    EXPECT_EQ(note_name(0), "C-1");
    EXPECT_EQ(note_name(61), "C#4");
    EXPECT_EQ(touch_pointer(0), 1u);
    // A touch's pointer is its id plus one. The largest id would wrap to 0 and is given 1 instead,
    // so it shares that pointer with touch 0.
    EXPECT_EQ(touch_pointer(std::numeric_limits<std::uint64_t>::max()), 1u);

    auto piano = keyboards::Keyboard::from_json(keyboards::LAYOUTS[0].json);
    auto drums = keyboards::Keyboard::from_json(keyboards::LAYOUTS[2].json);
    ASSERT_TRUE(piano && drums);
    EXPECT_EQ(info_line(*piano, std::nullopt), "octave +0");
    piano->octave = 1;
    EXPECT_EQ(info_line(*piano, Hint{{}, 60}), "octave +1   ·   computer keys from C4");
    piano->octave = -2;
    EXPECT_EQ(info_line(*piano, std::nullopt), "octave -2");
    EXPECT_EQ(info_line(*drums, std::nullopt), "");
}

class KeyPanelTest : public kel_test::PlayTest {
protected:
    Keys keys;
    NoteQueue queue;
    const gui::Rect rect{{12, 380}, {1188, 588}};
    std::optional<std::string> chosen;

    KeyPanelTest() { use(0); }
    void use(std::size_t layout) {
        // Replacing the runtime and the index together keeps them in agreement, as the panel does
        // when a layout is chosen.
        keys.runtime = *keyboards::Keyboard::from_json(keyboards::LAYOUTS[layout].json);
        keys.layout_index = layout;
    }
    void frame(std::vector<gui::Event> events) {
        step(std::move(events), [&](gui::Ui& ui) {
            // A choice is kept until a later one replaces it, so a test can read it after further
            // frames.
            if (auto c = KeyPanel::show(keys, ui, rect, queue, std::nullopt))
                chosen = c;
        });
    }
    // The screen point of a layout point, by the panel's placement rule.
    gui::Vec2 screen(float u, float v) const {
        const gui::Rect area{{rect.left() + 12, rect.top() + 34},
                             {rect.right() - 12, rect.bottom() - 14}};
        const auto& size = keys.runtime.def.size;
        // One scale serves both axes, so the layout keeps its proportions and is centred in the
        // area. The area here is 1152 by 160 points; a layout much wider or taller than that shape
        // leaves empty space on one axis.
        const float s = std::min(area.width() / size[0], area.height() / size[1]);
        const gui::Vec2 origin = area.center() - gui::Vec2{size[0], size[1]} * (s / 2);
        return origin + gui::Vec2{u, v} * s;
    }
    // The middle of the first key that plays a note.
    gui::Vec2 note_key(std::size_t skip = 0) const {
        // Only keys with a note and no action use up the skip count, because the conditions before
        // it are tested first. The point is centred across the key but lies nine tenths of the way
        // down.
        for (const auto& k : keys.runtime.def.keys)
            if (k.note && !k.action && skip-- == 0) {
                const auto box = keyboards::extent(k.shape);
                return screen(box.x + box.width / 2, box.y + box.height * 0.9f);
            }
        // With too few note keys the result is the origin, which lies outside the panel.
        return {};
    }
    std::vector<keyboards::Event> taken() {
        std::vector<keyboards::Event> out;
        keyboards::Event e;
        while (queue.pop(e))
            out.push_back(e);
        return out;
    }
};

TEST_F(KeyPanelTest, MouseClickPlaysOneNote) {
    frame({FrameDriver::move(note_key())});
    frame(FrameDriver::click(note_key()));
    const auto events = taken();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, keyboards::Event::note_on);
    EXPECT_EQ(events[1].kind, keyboards::Event::note_off);
    // The same id on both events is what pairs the release with its press.
    EXPECT_EQ(events[0].id, events[1].id);
    EXPECT_FALSE(keys.mouse_down);
}

TEST_F(KeyPanelTest, PressOutsideTheKeysStartsNothing) {
    // The piano is far wider than tall: the panel's left end is empty space.
    const gui::Vec2 side{rect.left() + 14, rect.center().y};
    // Guards the test's own premise: the press point must lie left of the drawn layout, or silence
    // would prove nothing.
    ASSERT_LT(side.x, screen(0, 0).x);
    frame({FrameDriver::move(side)});
    frame(FrameDriver::click(side));
    EXPECT_TRUE(taken().empty());
}

TEST_F(KeyPanelTest, TwoFingersAndALayoutChange) {
    frame({});
    // The first finger also moves the GUI's pointer; the panel follows both.
    frame({FrameDriver::touch(9, gui::TouchPhase::start, note_key(2)),
           FrameDriver::touch(7, gui::TouchPhase::start, note_key(0))});
    auto events = taken();
    // Two events and not three: the pointer moved by the first finger must not sound a note of its
    // own.
    ASSERT_EQ(events.size(), 2u);
    // The list holds pointers in the order of pressing, so touches 9 and 7 appear as 10 and 8.
    EXPECT_EQ(keys.touch_ids, (std::vector<std::uint64_t>{10, 8}));
    // A second start of a tracked touch is ignored.
    frame({FrameDriver::touch(7, gui::TouchPhase::start, note_key(1))});
    EXPECT_TRUE(taken().empty());
    frame({FrameDriver::touch(9, gui::TouchPhase::end, note_key(2))});
    events = taken();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, keyboards::Event::note_off);

    // A finger from outside sliding in plays nothing.
    frame({FrameDriver::touch(3, gui::TouchPhase::start, {rect.left() + 2, rect.top() + 2}),
           FrameDriver::touch(3, gui::TouchPhase::move, note_key(4)),
           FrameDriver::touch(3, gui::TouchPhase::end, note_key(4))});
    EXPECT_TRUE(taken().empty());

    // "Drumpad" ends the held note in the same frame.
    const gui::Vec2 drumpad{rect.right() - 12 - 44, rect.top() + 17};
    frame({FrameDriver::move(drumpad)});
    frame(FrameDriver::click(drumpad));
    EXPECT_EQ(chosen, "Drumpad");
    EXPECT_EQ(keys.layout_index, 2u);
    EXPECT_TRUE(keys.touch_ids.empty());
    // Touch 7 was never lifted, so the layout change itself has to send its note off; otherwise
    // the note would sound on with no key left to release it.
    events = taken();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, keyboards::Event::note_off);
}

TEST_F(KeyPanelTest, AFullQueueDropsEvents) {
    keyboards::Event filler;
    // Pushes until the queue refuses, so the click's events find no room.
    while (queue.push(filler)) {
    }
    frame({FrameDriver::move(note_key())});
    frame(FrameDriver::click(note_key()));
    EXPECT_TRUE(keys.events.empty()) << "the buffer is emptied all the same";
    // The count is still the queue's capacity, so neither note event got in.
    EXPECT_EQ(taken().size(), 512u);
}
