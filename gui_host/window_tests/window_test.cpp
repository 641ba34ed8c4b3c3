// The editor in a real window on the test's X display, drawn through a GL
// context: first frame, a fault in the UI object, the context detached and
// attached again, and typed, held, clicked and scrolled input from xdotool.
#include "gui_host/editor/gui_editor.hpp"
#include "gui_host/editor/no_audio.hpp"

#include "kel_testing/gl_driver.hpp"
#include "kel_testing/wait.hpp"
#include "kel_testing/x_errors.hpp"
#include "kel_testing/x_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using namespace gui_host::editor;
namespace gui = kelvane_ui::gui;

// Before any window opens.
const bool x_errors_logged = (kel_testing::log_x_errors(), true);

// Paints its left half green and keeps every event it sees.
struct ScriptedUi final : kelplugin::EditorUi {
    std::atomic<int> frames{0};
    std::atomic<int> opens{0};
    bool fail_next = false;
    std::vector<gui::Event> seen;
    void ui(gui::Ui& root, kelplugin::HostContext&) override {
        ++frames;
        for (const gui::Event& e : root.input().events)
            seen.push_back(e);
        const gui::Rect r = root.max_rect();
        root.painter().rect_filled({r.min, {r.min.x + r.width() / 2, r.max.y}}, 0,
                                   {0, 200, 0, 255});
        if (std::exchange(fail_next, false))
            throw std::runtime_error("scripted fault");
    }
    void on_open(kelplugin::HostContext&) override { ++opens; }
};

struct Window : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce_init;
    NoAudio processor;
    kelplugin::KelParams params;
    std::shared_ptr<SharedUi> shared = std::make_shared<SharedUi>();
    ScriptedUi* script = nullptr;
    std::unique_ptr<GuiEditor> editor;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        auto ui = std::make_unique<ScriptedUi>();
        script = ui.get();
        shared->ui = std::move(ui);
        editor = std::make_unique<GuiEditor>(processor, params, shared, Size{320, 200});
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        kel_testing::keep_gl_driver_loaded();
    }
    void TearDown() override { editor.reset(); }

    // Runs the message loop until `done` or the shared deadline has passed.
    static bool until(const std::function<bool()>& done) {
        return kel_testing::wait_until(
            done, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(10); });
    }
    bool drawn_after(std::uint64_t frames) {
        return until([&] { return editor->link().frames_drawn() > frames; });
    }
    // The colour on screen at a point of the editor, 0xRRGGBB.
    unsigned long pixel(int px, int py) {
        const auto at = editor->getScreenPosition();
        const auto shot = kel_testing::capture_screen(at.x + px, at.y + py, 1, 1);
        if (shot.rgb.size() != 3)
            return 0xffffffff;
        return (static_cast<unsigned long>(shot.rgb[0]) << 16) | (shot.rgb[1] << 8) | shot.rgb[2];
    }
    bool shows(int px, int py, unsigned long rgb) {
        return until([&] { return pixel(px, py) == rgb; });
    }
    static void xdotool(const std::string& args) {
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }
    // The events the UI object has seen, copied under the lock its frames
    // run under.
    std::vector<gui::Event> events() {
        std::lock_guard lock(shared->lock);
        return script->seen;
    }
    void forget_events() {
        std::lock_guard lock(shared->lock);
        script->seen.clear();
    }
    template <class T> std::vector<T> seen() {
        std::vector<T> out;
        for (const gui::Event& e : events())
            if (const auto* t = std::get_if<T>(&e))
                out.push_back(*t);
        return out;
    }
};

TEST_F(Window, PaintsRecoversFromFaultsAndFromALostContext) {
    EXPECT_EQ(script->opens, 1);
    ASSERT_TRUE(drawn_after(0)) << "the first tick paints";
    EXPECT_GE(script->frames, 1);
    EXPECT_TRUE(shows(10, 100, 0x00c800)) << std::hex << pixel(10, 100);
    EXPECT_TRUE(shows(300, 100, 0x1f1f24))
        << "cleared to the panel fill; " << std::hex << pixel(300, 100);

    // A fault in the UI object: logged, the frame loop rebuilds and paints again.
    testing::internal::CaptureStderr();
    {
        std::lock_guard lock(shared->lock);
        script->fail_next = true;
    }
    editor->handler().push(gui::event::PointerGone{});
    const auto drawn = editor->link().frames_drawn();
    ASSERT_TRUE(until([&] { return editor->link().frames_drawn() > drawn; }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("a fault in the frame handler was swallowed: scripted fault"),
              std::string::npos)
        << log;
    EXPECT_TRUE(shows(10, 100, 0x00c800));

    // The GL context goes away and comes back: everything is made anew.
    const int frames = script->frames;
    editor->gl().detach();
    EXPECT_FALSE(editor->link().ready());
    editor->gl().attachTo(*editor);
    ASSERT_TRUE(until([&] { return editor->link().ready(); }));
    EXPECT_TRUE(until([&] { return script->frames > frames; }))
        << "painted again; needs paint " << editor->handler().needs_paint() << ", ready "
        << editor->link().ready() << ", drawn " << editor->link().frames_drawn();
    EXPECT_TRUE(shows(10, 100, 0x00c800));
}

TEST_F(Window, TypingClicksAndTheWheel) {
    ASSERT_TRUE(drawn_after(0));
    ASSERT_EQ(std::system("xset r on"), 0);
    const auto at = editor->getScreenPosition();
    xdotool("mousemove " + std::to_string(at.x + 100) + " " + std::to_string(at.y + 100));
    xdotool("click 1");
    ASSERT_TRUE(until([&] { return editor->hasKeyboardFocus(false); }));
    ASSERT_TRUE(until([&] { return seen<gui::event::PointerButtonEvent>().size() >= 2; }));
    EXPECT_TRUE(seen<gui::event::PointerButtonEvent>()[0].pressed);
    EXPECT_FALSE(seen<gui::event::PointerButtonEvent>()[1].pressed);
    forget_events();

    xdotool("key a");
    ASSERT_TRUE(until([&] { return seen<gui::event::KeyEvent>().size() >= 2; }));
    // The text comes before its key; the release follows.
    std::vector<std::string> order;
    for (const gui::Event& e : events()) {
        if (const auto* t = std::get_if<gui::event::Text>(&e))
            order.push_back("text " + t->text);
        if (const auto* k = std::get_if<gui::event::KeyEvent>(&e))
            order.push_back(std::string(gui::key_name(k->key)) + (k->pressed ? " down" : " up"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"text a", "A down", "A up"}));

    forget_events();
    xdotool("key ctrl+a");
    ASSERT_TRUE(until([&] { return seen<gui::event::KeyEvent>().size() >= 2; }));
    EXPECT_TRUE(seen<gui::event::Text>().empty()) << "no text with Ctrl held";
    EXPECT_EQ(seen<gui::event::KeyEvent>()[0].key, gui::Key::A);
    EXPECT_TRUE(seen<gui::event::KeyEvent>()[0].modifiers.ctrl);

    // Held with X's key repeat on: one press, its repeats, one release. The
    // key goes up once the window has seen it repeat.
    forget_events();
    xdotool("keydown b");
    const bool repeated = until([&] {
        const auto keys = seen<gui::event::KeyEvent>();
        return std::any_of(keys.begin(), keys.end(),
                           [](const gui::event::KeyEvent& k) { return k.repeat; });
    });
    xdotool("keyup b");
    ASSERT_TRUE(repeated) << "X's key repeat is off";
    ASSERT_TRUE(until([&] {
        const auto keys = seen<gui::event::KeyEvent>();
        return !keys.empty() && !keys.back().pressed;
    }));
    const auto held = seen<gui::event::KeyEvent>();
    ASSERT_GE(held.size(), 3u);
    EXPECT_FALSE(held.front().repeat);
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].key, gui::Key::B);
        EXPECT_EQ(held[i].pressed, i + 1 < held.size()) << i;
        EXPECT_EQ(held[i].repeat, i > 0 && i + 1 < held.size()) << i;
    }

    xdotool("click 5");
    ASSERT_TRUE(until([&] { return !seen<gui::event::Wheel>().empty(); }));
    const auto wheels = seen<gui::event::Wheel>();
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].delta.y, -20.0f) << "one notch towards the user: down";
    EXPECT_EQ(wheels[0].unit, gui::WheelUnit::point);
}

} // namespace
