// The editor in a real window on the test's X display, drawn through a GL
// context: first frame, a fault in the UI object, the context detached and
// attached again, and typed, held, clicked and scrolled input from xdotool.
#include "gui_host/editor/gui_editor.hpp"
#include "gui_host/editor/no_audio.hpp"
#include "gui_host/editor/x_hold.hpp"

#include "xclip.hpp"

#include "kel_testing/gl_driver.hpp"
#include "kel_testing/silent_owner.hpp"
#include "kel_testing/wait.hpp"
#include "kel_testing/x_errors.hpp"
#include "kel_testing/x_screen.hpp"
#include "kel_testing/x_windows.hpp"

// Before the X headers, whose macros clash with its names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace gui_host::editor;
namespace gui = kelvane_ui::gui;

// Before any window opens.
const bool x_errors_logged = (kel_testing::log_x_errors(), true);

// Standard error goes to a file of its own while this lives, which may be
// read meanwhile: a test waits for the very line it looks for.
class StderrFile {
public:
    StderrFile() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        if (file_ != nullptr)
            ::dup2(::fileno(file_), 2);
    }
    ~StderrFile() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
        if (file_ != nullptr)
            std::fclose(file_);
    }
    StderrFile(const StderrFile&) = delete;
    StderrFile& operator=(const StderrFile&) = delete;

    // What was written so far.
    std::string text() const {
        std::string out;
        char buffer[4096];
        ssize_t n = 0;
        while (file_ != nullptr && (n = ::pread(::fileno(file_), buffer, sizeof buffer,
                                                static_cast<off_t>(out.size()))) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

private:
    std::FILE* file_;
    int saved_ = -1;
};

// Paints its left half green and keeps every event it sees.
struct ScriptedUi final : kelplugin::EditorUi {
    std::atomic<int> frames{0};
    std::atomic<int> opens{0};
    bool fail_next = false;
    std::optional<Size> ask_size;
    std::vector<gui::Event> seen;
    // Every place the frames' pointer paths went to, in order.
    std::vector<gui::Vec2> places;
    std::optional<std::string> copy_next;
    // What Ctrl+C copies, as a text field would.
    std::optional<std::string> copy_on_ctrl_c;
    // A one-line field in the right half while it holds a text, as the
    // editor's rename field: it takes the keys in its first frame, and once
    // it loses them its text is confirmed (kept in `confirmed`), but for
    // Escape, which cancels it; either way it closes.
    std::optional<std::string> field;
    bool field_asked = false;
    bool field_has_keys = false;
    std::vector<std::string> confirmed;
    int cancelled = 0;
    void field_frame(gui::Ui& root) {
        gui::Ui::TextEditOptions options;
        options.focus = !field_asked;
        const gui::Response r =
            root.text_edit(gui::Rect{{700, 100}, {1000, 124}}, gui::Id("field"), *field, options);
        field_has_keys = r.has_focus;
        if (!std::exchange(field_asked, true) || r.has_focus)
            return;
        if (root.input().key_pressed(gui::Key::Escape))
            ++cancelled;
        else
            confirmed.push_back(*field);
        field.reset();
    }
    void ui(gui::Ui& root, kelplugin::HostContext& host) override {
        ++frames;
        if (field)
            field_frame(root);
        if (auto size = std::exchange(ask_size, std::nullopt))
            host.request_resize((*size)[0], (*size)[1]);
        if (copy_next)
            root.ctx().copy_text(*std::exchange(copy_next, std::nullopt));
        const std::vector<gui::Vec2>& path = root.input().pointer.path;
        if (!path.empty())
            places.insert(places.end(), path.begin() + 1, path.end());
        for (const gui::Event& e : root.input().events) {
            seen.push_back(e);
            const auto* k = std::get_if<gui::event::KeyEvent>(&e);
            if (copy_on_ctrl_c && k != nullptr && k->pressed && k->key == gui::Key::C &&
                k->modifiers.ctrl)
                root.ctx().copy_text(*copy_on_ctrl_c);
        }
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
        editor = std::make_unique<GuiEditor>(processor, params, shared, opening_size());
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        kel_testing::keep_gl_driver_loaded();
    }
    void TearDown() override { editor.reset(); }
    virtual Size opening_size() const { return {1200, 600}; }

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
        script->places.clear();
    }
    std::vector<gui::Vec2> places() {
        std::lock_guard lock(shared->lock);
        return script->places;
    }
    // What stands between a click and the keys reaching the editor, for a
    // failed wait.
    std::string focus_story() {
        const auto* peer = editor->getPeer();
        return std::string("showing ") + (editor->isShowing() ? "yes" : "no") +
               ", X focus in the window " +
               (peer != nullptr && kel_testing::has_keyboard_focus(
                                       reinterpret_cast<unsigned long>(peer->getNativeHandle()))
                    ? "yes"
                    : "no") +
               ", peer focused " + (peer != nullptr && peer->isFocused() ? "yes" : "no") +
               ", buttons seen " + std::to_string(seen<gui::event::PointerButtonEvent>().size());
    }
    // The key events seen, as "B down", "B again", "B up".
    std::string key_story() {
        std::string out;
        if (Display* d = XOpenDisplay(nullptr)) {
            char keys[32] = {};
            XQueryKeymap(d, keys);
            const KeyCode b = XKeysymToKeycode(d, XK_b);
            out += std::string("the server has B ") +
                   ((keys[b / 8] >> (b % 8)) & 1 ? "down" : "up") + "; ";
            XCloseDisplay(d);
        }
        for (const auto& k : seen<gui::event::KeyEvent>())
            out += std::string(gui::key_name(k.key)) +
                   (!k.pressed ? " up"
                    : k.repeat ? " again"
                               : " down") +
                   "; ";
        return out;
    }
    // Clicks into the window, which then has the keyboard focus.
    bool click_into() {
        const auto at = editor->getScreenPosition();
        xdotool("mousemove " + std::to_string(at.x + 100) + " " + std::to_string(at.y + 100));
        xdotool("click 1");
        return until([&] { return editor->hasKeyboardFocus(false); });
    }
    // What the frames were handed since the last look: texts and pastes
    // ("paste:" and its text).
    std::vector<std::string> texts_and_pastes() {
        std::vector<std::string> out;
        for (const gui::Event& e : events()) {
            if (const auto* t = std::get_if<gui::event::Text>(&e))
                out.push_back(t->text);
            if (const auto* p = std::get_if<gui::event::Paste>(&e))
                out.push_back("paste:" + p->text);
        }
        return out;
    }
    // Opens the UI object's field, empty, and waits until it has the keys.
    // A click before must have reached the frames: a press elsewhere in the
    // field's first frames takes the keys from it.
    bool open_field() {
        {
            std::lock_guard lock(shared->lock);
            script->field = "";
            script->field_asked = false;
            script->field_has_keys = false;
        }
        // A frame with nothing else in it at each look, until the field shows
        // it has the keys.
        return kel_testing::wait_until(
            [&] {
                std::lock_guard lock(shared->lock);
                return script->field_has_keys;
            },
            [&] {
                editor->handler().push(gui::event::PointerGone{});
                juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            });
    }
    // What the field's closings left: the texts confirmed and the number of
    // cancels; whether the field is still open.
    struct FieldStory {
        std::vector<std::string> confirmed;
        int cancelled = 0;
        bool open = false;
    };
    FieldStory field_story() {
        std::lock_guard lock(shared->lock);
        return {script->confirmed, script->cancelled, script->field.has_value()};
    }
    void exit_holding_the_x_connection();
    template <class T> std::vector<T> seen() {
        std::vector<T> out;
        for (const gui::Event& e : events())
            if (const auto* t = std::get_if<T>(&e))
                out.push_back(*t);
        return out;
    }
};

// Xlib ends the process on the GL thread when the display is lost, with the
// X connection held for good, while the frame timer waits for it: the end of
// the process doesn't wait for that frame (which would take its whole
// deadline and say a thread was still at work). A thread of the test stands in
// for the GL thread: it holds the connection, and once the message thread
// waits for it, calls exit.
void Window::exit_holding_the_x_connection() {
    if (!drawn_after(0))
        std::_Exit(2);
    std::thread([] {
        (void)hold_x_connection();
        const bool frame_waits = kel_testing::wait_until([] {
            std::ifstream in("/proc/self/task/" + std::to_string(::getpid()) + "/syscall");
            long number = -1;
            return static_cast<bool>(in >> number) && number == SYS_futex;
        });
        if (!frame_waits)
            std::_Exit(2);
        std::exit(0);
    }).detach();
    for (;;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

TEST_F(Window, AnExitHoldingTheXConnectionDoesntWaitForTheFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_holding_the_x_connection(), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr("still at work")));
}

TEST_F(Window, PaintsRecoversFromFaultsAndFromALostContext) {
    EXPECT_EQ(script->opens, 1);
    ASSERT_TRUE(drawn_after(0)) << "the first tick paints";
    EXPECT_GE(script->frames, 1);
    EXPECT_TRUE(shows(10, 100, 0x00c800)) << std::hex << pixel(10, 100);
    EXPECT_TRUE(shows(900, 100, 0x1f1f24))
        << "cleared to the panel fill; " << std::hex << pixel(900, 100);

    // A fault in the UI object: logged, the frame loop rebuilds and paints again.
    {
        const StderrFile log;
        {
            std::lock_guard lock(shared->lock);
            script->fail_next = true;
        }
        editor->handler().push(gui::event::PointerGone{});
        ASSERT_TRUE(until([&] {
            return log.text().find("a fault in the frame handler was swallowed: scripted fault") !=
                   std::string::npos;
        })) << log.text();
    }
    const int faulted = script->frames;
    EXPECT_TRUE(until([&] {
        editor->handler().push(gui::event::PointerGone{});
        return script->frames > faulted;
    })) << "no frame after the fault";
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
    ASSERT_TRUE(click_into()) << focus_story();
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
    })) << key_story()
        << focus_story();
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

// A stroke's moves reach the frames' pointer paths, every place in order,
// however the window's events fall into frames (one a frame, or piled up
// while the program is busy and taken at once): an arc up and down, and a
// stroke that turns back, each sent in one batch.
TEST_F(Window, EveryPlaceOfAStrokeReachesTheFrames) {
    ASSERT_TRUE(drawn_after(0));
    ASSERT_TRUE(click_into()) << focus_story();
    ASSERT_TRUE(until([&] { return seen<gui::event::PointerButtonEvent>().size() >= 2; }));
    const auto origin = editor->getScreenPosition();
    const auto arc = [](int i) {
        return gui::Vec2{100.0f + 19.0f * static_cast<float>(i),
                         300.0f - 150.0f * std::sin(static_cast<float>(i) * 0.19634954f)};
    };
    const auto turn = [](int i) {
        return i <= 9 ? gui::Vec2{100.0f + 19.0f * static_cast<float>(i), 400}
                      : gui::Vec2{271.0f - 24.0f * static_cast<float>(i - 9),
                                  400.0f - 28.0f * static_cast<float>(i - 9)};
    };
    const std::pair<const char*, std::function<gui::Vec2(int)>> strokes[] = {
        {"arc", arc}, {"turning back", turn}};
    for (const auto& [name, place] : strokes) {
        SCOPED_TRACE(name);
        const auto screen = [&](gui::Vec2 p) {
            return std::to_string(origin.x + static_cast<int>(p.x)) + " " +
                   std::to_string(origin.y + static_cast<int>(p.y));
        };
        xdotool("mousemove " + screen(place(0)));
        ASSERT_TRUE(until([&] {
            const auto p = places();
            return !p.empty() && p.back() == place(0);
        }));
        forget_events();
        std::string gesture = "mousedown 1";
        std::vector<gui::Vec2> want;
        for (int i = 1; i <= 16; ++i) {
            const gui::Vec2 p = place(i);
            want.push_back({std::floor(p.x), std::floor(p.y)});
            gesture += " mousemove " + screen(p);
        }
        gesture += " mouseup 1";
        xdotool(gesture);
        ASSERT_TRUE(until([&] {
            const auto buttons = seen<gui::event::PointerButtonEvent>();
            return buttons.size() >= 2 && !buttons.back().pressed;
        }));
        EXPECT_EQ(places(), want);
    }
}

// An editor given a size from a saved state larger than any screen opens
// within the screen, and so does one the UI object asks for later; the
// smallest editor is the least either gives.
struct SavedSize : Window {
    Size opening_size() const override { return {65535, 65535}; }
};

TEST_F(SavedSize, OpensAndResizesWithinTheScreen) {
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const juce::Rectangle<int> screen = display->userArea;
    const auto within = [&] {
        return editor->getWidth() >= 1120 && editor->getHeight() >= 580 &&
               editor->getWidth() <= std::max(screen.getWidth(), 1120) &&
               editor->getHeight() <= std::max(screen.getHeight(), 580);
    };
    EXPECT_TRUE(within()) << editor->getWidth() << "x" << editor->getHeight();
    ASSERT_TRUE(drawn_after(0));
    EXPECT_TRUE(shows(10, 100, 0x00c800)) << std::hex << pixel(10, 100);

    const kelplugin::WindowSize shown{static_cast<std::uint32_t>(screen.getWidth()),
                                      static_cast<std::uint32_t>(screen.getHeight())};
    for (const Size asked : {Size{1300, 700}, Size{0xffffffffu, 0xffffffffu}, Size{1000, 500}}) {
        SCOPED_TRACE(std::to_string(asked[0]) + "x" + std::to_string(asked[1]));
        const kelplugin::WindowSize want = kelplugin::bounded_window({asked[0], asked[1]}, shown);
        {
            std::lock_guard lock(shared->lock);
            script->ask_size = asked;
        }
        editor->handler().push(gui::event::PointerGone{});
        EXPECT_TRUE(until([&] {
            return editor->getWidth() == static_cast<int>(want.width) &&
                   editor->getHeight() == static_cast<int>(want.height);
        })) << editor->getWidth()
            << "x" << editor->getHeight();
        EXPECT_TRUE(within());
    }
    // Painted at the last size: green to its middle, the panel fill past
    // it, where the wider window before was still green.
    const auto middle = static_cast<int>(editor->getWidth() / 2);
    EXPECT_TRUE(shows(middle - 20, 100, 0x00c800)) << std::hex << pixel(middle - 20, 100);
    EXPECT_TRUE(shows(middle + 20, 100, 0x1f1f24)) << std::hex << pixel(middle + 20, 100);
}

// The text of the system clipboard, as another program reads it; empty
// when there is none or its owner doesn't answer in 10 s. The window may own
// the clipboard and answers from its event loop, which runs meanwhile.
std::string clipboard_text() {
    auto reading = std::async(std::launch::async,
                              [] { return window_tests::xclip_out("-selection clipboard"); });
    while (reading.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return reading.get();
}

// Input that a call on the window's X connection read off its socket (the GL
// thread's calls do so while drawing) reaches the editor without waiting for
// the next event to come.
TEST_F(Window, InputAnotherCallReadIsStillHandedOn) {
    ASSERT_TRUE(drawn_after(0));
    ASSERT_TRUE(click_into()) << focus_story();
    ASSERT_TRUE(until([&] { return seen<gui::event::PointerButtonEvent>().size() >= 2; }));
    struct Case {
        const char* gesture;
        std::function<std::size_t(Window&)> count;
    };
    const Case cases[] = {
        {"key a", [](Window& w) { return w.seen<gui::event::KeyEvent>().size(); }},
        {"click 1", [](Window& w) { return w.seen<gui::event::PointerButtonEvent>().size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        forget_events();
        // xdotool has returned once the server sent the events; asking the
        // server something on the same connection reads them into its queue
        // before the message loop looks at the socket again.
        xdotool(c.gesture);
        ASSERT_NE(editor->getPeer(), nullptr);
        (void)editor->getPeer()->isFocused();
        EXPECT_TRUE(until([&] { return c.count(*this) >= 2; })) << focus_story();
    }
}

// Puts `text` on the system clipboard through xclip, which serves it from
// the background once the process it leaves behind has taken the clipboard.
// Whether it could.
bool set_clipboard(const std::string& text) {
    return window_tests::xclip_in(text) &&
           kel_testing::wait_until([&] { return clipboard_text() == text; });
}

// Owns the clipboard and sends `text` piece by piece, as toolkits do past a
// few hundred kilobytes (the "INCR" protocol), to one request, on a thread
// and connection of its own, until the request is served or the deadline.
class PieceByPieceOwner {
public:
    explicit PieceByPieceOwner(std::string text) : text_(std::move(text)) {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        owner_ = xcb_generate_id(c_);
        xcb_create_window(c_, 0, owner_, xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root, 0,
                          0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        clipboard_ = atom("CLIPBOARD");
        incr_ = atom("INCR");
        utf8_ = atom("UTF8_STRING");
        xcb_set_selection_owner(c_, owner_, clipboard_, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        serving_ = std::thread([this] { serve(); });
    }
    ~PieceByPieceOwner() {
        if (serving_.joinable())
            serving_.join();
        xcb_disconnect(c_);
    }
    bool owns() const { return serving_.joinable(); }
    // How many pieces went out, the empty last one included.
    int pieces() const { return pieces_.load(); }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }
    // The next event, or null once the deadline has passed.
    xcb_generic_event_t* next(std::chrono::steady_clock::time_point until) {
        while (std::chrono::steady_clock::now() < until && !xcb_connection_has_error(c_)) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(c_))
                return e;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return nullptr;
    }
    void serve() {
        const auto until = std::chrono::steady_clock::now() + kel_testing::wait_deadline;
        constexpr std::size_t piece = 64 * 1024;
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        std::size_t sent = 0;
        while (xcb_generic_event_t* e = next(until)) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST && requestor == XCB_NONE) {
                const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                union {
                    xcb_selection_notify_event_t event;
                    char bytes[32]; // what the server takes of an event sent
                } answer{};
                xcb_selection_notify_event_t& n = answer.event;
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = r->time;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.property = XCB_NONE;
                if (r->target == utf8_) {
                    requestor = r->requestor;
                    property = r->property;
                    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &events);
                    const auto size = static_cast<std::uint32_t>(text_.size());
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32,
                                        1, &size);
                    n.property = property;
                }
                xcb_send_event(c_, 0, r->requestor, 0, answer.bytes);
                xcb_flush(c_);
            } else if (type == XCB_PROPERTY_NOTIFY && requestor != XCB_NONE) {
                const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
                if (n->window == requestor && n->atom == property &&
                    n->state == XCB_PROPERTY_DELETE) {
                    // Each piece once the last was taken; an empty one ends.
                    const std::size_t length = std::min(piece, text_.size() - sent);
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, utf8_, 8,
                                        static_cast<std::uint32_t>(length), text_.data() + sent);
                    xcb_flush(c_);
                    sent += length;
                    ++pieces_;
                    if (length == 0) {
                        std::free(e);
                        return;
                    }
                }
            }
            std::free(e);
        }
    }

    std::string text_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t owner_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE, incr_ = XCB_NONE, utf8_ = XCB_NONE;
    std::atomic<int> pieces_{0};
    std::thread serving_;
};

// Ctrl+V, Shift+Insert and the keyboard's Paste key each hand the frames a
// paste of the system clipboard's text, in its place among the keys typed
// around it, also a long text that its owner sends piece by piece. An owner
// that never answers holds up neither the window nor, for longer than the
// read's deadline, the keys after the paste. What the editor copies is on
// the system clipboard for other programs.
TEST_F(Window, PastesAndCopiesGoThroughTheSystemClipboard) {
    if (std::system("command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "no xclip";
    ASSERT_TRUE(drawn_after(0));
    ASSERT_TRUE(click_into()) << focus_story();

    std::string long_text;
    while (long_text.size() < 1000000)
        long_text += "A long clipboard text, sent piece by piece. ";
    const struct {
        const char* what;
        std::string keys;
        std::string text;
    } cases[] = {
        {"Ctrl+V", "ctrl+v", "from xclip\nsecond line \xc3\xa9"},
        {"Shift+Insert", "shift+Insert", "inserted"},
        {"the Paste key", "XF86Paste", "by the paste key"},
        {"a long text", "ctrl+v", long_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(set_clipboard(c.text));
        forget_events();
        xdotool("key --delay 0 a " + c.keys + " b");
        ASSERT_TRUE(until([&] { return texts_and_pastes().size() >= 3; }));
        const std::vector<std::string> got = texts_and_pastes();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], "a");
        EXPECT_TRUE(got[1] == "paste:" + c.text) << got[1].substr(0, 80);
        EXPECT_EQ(got[2], "b");
    }

    // An owner that sends piece by piece, as toolkits do.
    {
        std::string pieces_text;
        while (pieces_text.size() < 300000)
            pieces_text += "Sent piece by piece by its owner. ";
        PieceByPieceOwner owner(pieces_text);
        ASSERT_TRUE(owner.owns());
        forget_events();
        xdotool("key --delay 0 a ctrl+v b");
        ASSERT_TRUE(until([&] { return texts_and_pastes().size() >= 3; }));
        const std::vector<std::string> got = texts_and_pastes();
        EXPECT_EQ(got[0], "a");
        EXPECT_TRUE(got[1] == "paste:" + pieces_text) << got[1].substr(0, 80);
        EXPECT_EQ(got[2], "b");
        EXPECT_GT(owner.pieces(), 2);
    }

    // An owner that never answers.
    {
        const kel_testing::SilentClipboardOwner silent;
        ASSERT_TRUE(silent.owns());
        forget_events();
        const auto frames = editor->link().frames_drawn();
        const auto asked = std::chrono::steady_clock::now();
        xdotool("key --delay 0 a ctrl+v b");
        // The window goes on painting while the paste waits.
        ASSERT_TRUE(until([&] { return texts_and_pastes().size() >= 1; }));
        editor->handler().push(gui::event::PointerGone{});
        EXPECT_TRUE(until([&] { return editor->link().frames_drawn() > frames + 1; }));
        ASSERT_TRUE(until([&] { return texts_and_pastes().size() >= 3; }));
        EXPECT_GE(std::chrono::steady_clock::now() - asked, GuiEditor::paste_read);
        EXPECT_EQ(texts_and_pastes(), (std::vector<std::string>{"a", "paste:", "b"}));
    }

    // A clipboard that holds a picture alone pastes nothing.
    {
        const std::string png = "\x89PNG\r\n\x1a\n";
        ASSERT_TRUE(window_tests::xclip_in(png, "image/png"));
        ASSERT_TRUE(until([&] { return clipboard_text() == png; }));
        forget_events();
        xdotool("key --delay 0 a ctrl+v b");
        ASSERT_TRUE(until([&] { return texts_and_pastes().size() >= 3; }));
        EXPECT_EQ(texts_and_pastes(), (std::vector<std::string>{"a", "paste:", "b"}));
    }

    // The window's copies are the clipboard's text for other programs,
    // whatever their size.
    std::string long_copy;
    while (long_copy.size() < 1200000)
        long_copy += "A long note, copied whole. ";
    for (const std::string& copied : {std::string("copied by the editor"), long_copy}) {
        {
            std::lock_guard lock(shared->lock);
            script->copy_next = copied;
        }
        editor->handler().push(gui::event::PointerGone{});
        std::string read;
        EXPECT_TRUE(until([&] { return (read = clipboard_text()) == copied; }))
            << read.size() << " bytes: " << read.substr(0, 80);
    }
}

// At the window's end the keys typed behind a paste whose clipboard owner
// never answers reach the UI object, in order, also when the window hasn't
// read them from the server yet: the paste pastes nothing.
TEST_F(Window, TheEndHandsOnTheKeysBehindAPaste) {
    ASSERT_TRUE(drawn_after(0));
    ASSERT_TRUE(click_into()) << focus_story();
    const kel_testing::SilentClipboardOwner silent;
    ASSERT_TRUE(silent.owns());
    forget_events();
    // The message loop stands still from the keys to the end.
    xdotool("key --delay 0 a ctrl+v b c");
    editor->finish_input();
    EXPECT_EQ(texts_and_pastes(), (std::vector<std::string>{"a", "paste:", "b", "c"}));
}

// A field being typed in is confirmed when a host hides the window without
// ending it, as at the window's end: here another program unmaps the
// window. The keys are typed with the message loop standing still, and the
// window is hidden at once: they reach the field first. Escape typed before
// the hiding still cancels. Shown again, the window goes on (it draws, and
// keys reach the frames), and the next hiding confirms the next field.
TEST_F(Window, AFieldBeingTypedInIsConfirmedWhenTheWindowIsHidden) {
    ASSERT_TRUE(drawn_after(0));
    // A click gives the window the keys, once the frames have taken it.
    const auto click_taken = [&] {
        forget_events();
        return click_into() &&
               until([&] { return seen<gui::event::PointerButtonEvent>().size() >= 2; });
    };
    ASSERT_TRUE(click_taken()) << focus_story();
    ASSERT_NE(editor->getPeer(), nullptr);
    const auto window = reinterpret_cast<unsigned long>(editor->getPeer()->getNativeHandle());
    std::vector<std::string> confirmed;
    int cancelled = 0;
    for (const char* typed : {"Beta", "Gamma"}) {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(std::string(typed) + (escape ? ", Escape typed" : ""));
            ASSERT_TRUE(open_field());
            xdotool(std::string("type --delay 0 '") + typed + "'");
            if (escape)
                xdotool("key Escape");
            kel_testing::map_window(window, false);
            if (escape)
                ++cancelled;
            else
                confirmed.push_back(typed);
            EXPECT_TRUE(until([&] { return !field_story().open; })) << "the field is still open";
            const FieldStory story = field_story();
            EXPECT_EQ(story.confirmed, confirmed);
            EXPECT_EQ(story.cancelled, cancelled);

            const std::uint64_t drawn = editor->link().frames_drawn();
            kel_testing::map_window(window, true);
            ASSERT_TRUE(click_taken()) << focus_story();
            EXPECT_TRUE(drawn_after(drawn)) << "the window draws again";
            forget_events();
            xdotool("key x");
            EXPECT_TRUE(until([&] {
                const auto texts = seen<gui::event::Text>();
                return !texts.empty() && texts.back().text == "x";
            })) << "keys reach the frames again";
            EXPECT_EQ(field_story().confirmed, confirmed);
        }
    }
}

// A paste typed right after a copy pastes that copy, not what the clipboard
// held before, also when both keys are handled together (the test's message
// loop stands still while xdotool types).
TEST_F(Window, APasteRightAfterACopyPastesTheCopy) {
    if (std::system("command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "no xclip";
    ASSERT_TRUE(drawn_after(0));
    ASSERT_TRUE(click_into()) << focus_story();
    const auto pastes = [&] {
        std::vector<std::string> out;
        for (const gui::event::Paste& p : seen<gui::event::Paste>())
            out.push_back(p.text);
        return out;
    };
    for (const std::string copy : {"first copy", "second copy"}) {
        SCOPED_TRACE(copy);
        ASSERT_TRUE(set_clipboard("before the copy"));
        {
            std::lock_guard lock(shared->lock);
            script->copy_on_ctrl_c = copy;
        }
        forget_events();
        xdotool("key --delay 0 ctrl+c ctrl+v");
        ASSERT_TRUE(until([&] { return !pastes().empty(); }));
        EXPECT_EQ(pastes(), std::vector<std::string>{copy});
    }
}

} // namespace
