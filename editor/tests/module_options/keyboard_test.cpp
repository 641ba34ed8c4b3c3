// The keyboard of a native module's screen: key codes, and the patch view's
// frame handing keys to the screen that asked for them.

#include "../patch/latch_kit.hpp"
#include "../patch/view_fixture.hpp"
#include "fake_native.hpp"
#include "kel_testing/wait.hpp"

#include "kelplugin/editor/module_options/keys.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kelplugin::editor::module_options;
using kelvane_ui::gui::Event;
using kelvane_ui::gui::Key;
using kelvane_ui::gui::Modifiers;
using kelvane_ui::testing::FrameDriver;
namespace event = kelvane_ui::gui::event;

// Letters and digits use their ASCII codes, letters as capitals, and function keys count up from
// F1, so F20 is 290 + 19 = 309. Keys without a code give nullopt.
TEST(ScreenKeys, Codes) {
    struct Case {
        Key key;
        std::optional<std::uint32_t> code;
    } cases[] = {
        {Key::A, 65},
        {Key::Z, 90},
        {Key::Num0, 48},
        {Key::Num9, 57},
        {Key::F1, 290},
        {Key::F20, 309},
        {Key::ArrowDown, 264},
        {Key::ArrowLeft, 263},
        {Key::ArrowRight, 262},
        {Key::ArrowUp, 265},
        {Key::Escape, 256},
        {Key::Tab, 258},
        {Key::Backspace, 259},
        {Key::Enter, 257},
        {Key::Space, 32},
        {Key::Insert, 260},
        {Key::Delete, 261},
        {Key::Home, 268},
        {Key::End, 269},
        {Key::PageUp, 266},
        {Key::PageDown, 267},
        {Key::Comma, 44},
        {Key::Backslash, 92},
        {Key::Slash, 47},
        {Key::OpenBracket, 91},
        {Key::CloseBracket, 93},
        {Key::Backtick, 96},
        {Key::Minus, 45},
        {Key::Period, 46},
        {Key::Equals, 61},
        {Key::Semicolon, 59},
        {Key::Quote, 39},
        {Key::Plus, std::nullopt},
        {Key::Copy, std::nullopt},
        {Key::none, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_code(c.key), c.code) << kelvane_ui::gui::key_name(c.key);
    // Shift adds 1, Ctrl 2 and Alt 4, so all three together make 7.
    EXPECT_EQ(modifier_bits({.alt = true, .ctrl = true, .shift = true}), 7u);
    EXPECT_EQ(modifier_bits({.ctrl = true}), 2u);
}

// Seven events become six inputs. The physical key wins over the logical one, so Q on the A key
// gives 65; without a physical key the logical one is used. Text and pastes are split into one
// input per code point, "aé" giving two, while Plus, which has no code, and Copy give nothing.
TEST(ScreenKeys, FrameEventsBecomeKeyInputs) {
    const std::vector<Event> events = {
        event::KeyEvent{.key = Key::Q, .physical = Key::A, .modifiers = {.shift = true}},
        event::KeyEvent{.key = Key::A, .repeat = true},
        event::KeyEvent{.key = Key::Tab, .pressed = false, .modifiers = {.alt = true}},
        event::KeyEvent{.key = Key::Plus},
        event::Text{"aé"},
        event::Paste{"€"},
        event::Copy{},
    };
    const std::vector<ScreenInput> got = key_inputs(events);
    const std::vector<native_host::KeyEvent> want = {
        native_host::KeyEvent::press(65, 1),    native_host::KeyEvent::repeat(65, 0),
        native_host::KeyEvent::release(258, 4), native_host::KeyEvent::text(U'a'),
        native_host::KeyEvent::text(U'é'),      native_host::KeyEvent::text(U'€'),
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& k = std::get<native_host::KeyEvent>(got[i]);
        EXPECT_EQ(k.kind, want[i].kind) << i;
        EXPECT_EQ(k.first, want[i].first) << i;
        EXPECT_EQ(k.second, want[i].second) << i;
    }
}

namespace {

// Members are built in the order written and destroyed in reverse: scope needs kit, shared refers
// into params, and v comes from f. The engine is last, so its view id exists when the constructor
// body uses it.
struct Keyboard : ::testing::Test {
    view_test::Fixture f;
    view_test::LatchKit kit;
    kelplugin::testing::KitScope scope{kit};
    FrameDriver d;
    kelplugin::KelParams params;
    kelplugin::Shared& shared = *params.shared();
    kelplugin::editor::patch::PatchView v = f.view();
    fake_native::Engine engine{1, false};

    Keyboard() {
        kit.set_open(true);
        kelplugin::keep_edit(shared, v.published_seen, *v.patch);
        // Module 3 (the LFO) stands in for a native module with a screen.
        v.screen_events.taken = ScreenOwner{3, engine.views[0]};
    }
    void show(std::vector<Event> events) {
        d.step(std::move(events), [&](kelvane_ui::gui::Context& ctx) {
            kelvane_ui::gui::Ui ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
            v.show(ui, ui.max_rect(), params, shared);
        });
    }
    // The key codes the module got, once `n` arrived.
    std::vector<std::uint32_t> keys(std::size_t n) {
        std::vector<std::uint32_t> out;
        kel_testing::wait_until([&] {
            out.clear();
            engine.with(0, [&](fake_native::Instance& i) {
                for (std::size_t c = 0; c < i.calls_kind.size(); ++c)
                    if (i.calls_kind[c] == 100 + KELVANE_KEY_PRESS)
                        out.push_back(i.calls_first[c]);
            });
            return out.size() >= n;
        });
        return out;
    }
};

Event key(Key k) {
    return FrameDriver::key(k, true);
}

} // namespace

TEST_F(Keyboard, TabAndArrowsReachTheModule) {
    show({});
    EXPECT_EQ(v.keyboard_module, (ScreenOwner{3, engine.views[0]}));
    // The request is used up by the frame that grants it, so it cannot claim the keyboard again
    // later.
    EXPECT_FALSE(v.screen_events.taken);
    // Tab and the arrows are keys a user interface commonly uses to move its own focus, so they
    // show that the module comes first. Each key has its own frame, and the codes must arrive in
    // that order.
    show({key(Key::Tab)});
    show({key(Key::ArrowLeft)});
    show({key(Key::A)});
    EXPECT_EQ(keys(3), (std::vector<std::uint32_t>{258, 263, 65}));
    EXPECT_TRUE(v.keyboard_module);
}

TEST_F(Keyboard, EscapeReleasesAndIsConsumed) {
    show({});
    // A marker that must survive the frame: a changed value would mean that the view had acted on
    // the Escape itself.
    v.macro_being_set = 2;
    show({key(Key::Escape)});
    EXPECT_FALSE(v.keyboard_module);
    EXPECT_EQ(v.macro_being_set, 2); // nobody else saw the Escape
    // The module does not get the Escape either; it only ends the module's hold on the keyboard.
    EXPECT_TRUE(keys(0).empty());
}

// The first frame gives the module the keyboard, and a click elsewhere in the view takes it back.
TEST_F(Keyboard, APointerPressReleases) {
    show({});
    show(FrameDriver::click({300, 300}));
    EXPECT_FALSE(v.keyboard_module);
}

TEST_F(Keyboard, LostWithItsModuleOrWithoutAPatch) {
    // Index 2 is module 3, the one named in the constructor's request, so the request now points
    // at a module that has left the patch.
    v.patch->modules.erase(v.patch->modules.begin() + 2);
    show({});
    EXPECT_FALSE(v.keyboard_module);

    v.patch.reset();
    // The request is made again because the frame above has already dealt with the first; this
    // time there is no patch at all to look the module up in.
    v.screen_events.taken = ScreenOwner{3, engine.views[0]};
    show({});
    EXPECT_FALSE(v.keyboard_module);
}
