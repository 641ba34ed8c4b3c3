// The window's wheel and key events, converted as the window glue converts
// what the framework hands it, driven through the editor's frames: the canvas,
// a knob and a list agree on the wheel's direction, a held key is one note
// however its repeats come, and shortcuts keep their modifiers however the
// events bunch up.

#include "gui_host/editor/juce_input.hpp"
#include "gui_host/editor/keys.hpp"
#include "gui_host/editor/x_keys.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/create.hpp"
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/shared.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <string>
#include <utility>

namespace {

namespace gui = kelvane_ui::gui;
using gui_host::editor::HeldKeys;
using gui_host::editor::is_repeat_release;
using gui_host::editor::key_down_events;
using gui_host::editor::key_up_events;
using gui_host::editor::modifiers_of;
using gui_host::editor::wheel_event;
using gui_host::editor::XKey;
using kelvane_ui::testing::FrameDriver;
namespace patch = kelplugin::editor::patch;

// One notch of a mouse wheel as the framework reports it on X11.
gui::Event notch(bool up, const juce::ModifierKeys& mods = {}) {
    juce::MouseWheelDetails w{};
    w.deltaY = (up ? 1.0f : -1.0f) * 50.0f / 256.0f;
    w.isSmooth = false;
    return wheel_event(w, modifiers_of(mods));
}

struct Wheel : ::testing::Test {
    FrameDriver d{{800, 600}};
    gui::Vec2 over{400, 300};

    void turn(bool up, const std::function<void(gui::Ui&)>& draw,
              const juce::ModifierKeys& mods = {}) {
        d.modifiers = modifiers_of(mods);
        const auto frame = [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            draw(ui);
        };
        // The pointer is over the widget, laid out for a frame or two,
        // before the wheel turns.
        d.step({FrameDriver::move(over)}, frame);
        d.run(2, frame);
        d.step({notch(up, mods)}, frame);
        d.modifiers = {};
        d.step({}, frame);
    }
};

TEST_F(Wheel, UpScrollsTheCanvasUpAndWithCtrlZoomsIn) {
    patch::PatchView v;
    v.patch = kelplugin::default_patch();
    v.patch->add_module(*rovivev::manifest::spec("kel/VCO"), rovivev::patch::Area::voice, 0, 120,
                        "Far");
    std::vector<patch::Action> actions;
    std::vector<patch::KnobTurn> edits;
    const gui::Rect area{{0, 0}, {800, 600}};
    const auto draw = [&](gui::Ui& ui) {
        v.area_canvas(ui, area, rovivev::patch::Area::voice, false, false, 0, actions, edits);
    };
    d.run(2, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        draw(ui);
    });
    v.scroll[0] = {0, 300};
    turn(true, draw);
    EXPECT_LT(v.scroll[0].y, 300.0f) << "wheel up shows what lies above";
    const float after_up = v.scroll[0].y;
    turn(false, draw);
    EXPECT_GT(v.scroll[0].y, after_up) << "wheel down shows what lies below";

    const float zoom = v.zoom;
    turn(true, draw, juce::ModifierKeys::ctrlModifier);
    EXPECT_GT(v.zoom, zoom) << "Ctrl + wheel up zooms in";
    turn(false, draw, juce::ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ(v.zoom, zoom);
}

TEST_F(Wheel, UpRaisesAKnob) {
    float position = 0.5f;
    const auto draw = [&](gui::Ui& ui) {
        bool hover = false;
        const patch::KnobMoved m = patch::knob_widget(
            ui, gui::Rect::from_center_size(over, {40, 40}), gui::Id("knob"), position, 0.0f,
            127.0f, {}, hover, "Tune", [](float p) { return std::to_string(p); }, std::nullopt,
            std::nullopt);
        if (m.changed)
            position = m.position;
    };
    turn(true, draw);
    EXPECT_NEAR(position, 0.5f + 4.0f / 127.0f, 1e-6);
    turn(false, draw);
    turn(false, draw);
    EXPECT_NEAR(position, 0.5f - 4.0f / 127.0f, 1e-6);
}

TEST_F(Wheel, DownScrollsAListTowardsItsEnd) {
    float top = 0;
    const auto draw = [&](gui::Ui& ui) {
        ui.scroll_area({{200, 200}, {600, 400}}, gui::Id("list"), 2000,
                       [&](gui::Ui& inner) { top = inner.max_rect().top(); });
    };
    turn(false, draw);
    EXPECT_LT(top, 200.0f) << "the content moved up";
    const float after_down = top;
    turn(true, draw);
    EXPECT_GT(top, after_down);
}

// The editor as the standalone program opens it, in a data folder of its own,
// fed what the window glue makes of the X server's key events: the framework
// handles each X event in turn (leaving out the releases of a key repeat, as
// its patched window code does) and the glue converts it; a frame takes what
// was handed on since the last one.
struct Keys : ::testing::Test {
    struct Host : kelplugin::HostContext {
        std::shared_ptr<kelplugin::KelParams> p;
        void begin(std::uint32_t) override {}
        void set(std::uint32_t id, double v) override { p->set_normalized(id, v); }
        void end(std::uint32_t) override {}
        bool standalone() const override { return true; }
        double normalized(std::uint32_t id) const override {
            return p->get_normalized(id).value_or(0);
        }
        bool request_resize(std::uint32_t, std::uint32_t) override { return true; }
        kelplugin::KelParams& params() const override { return *p; }
    };

    kel_test::TempDir data;
    kel_test::ScopedEnv data_env{"KELVANE_DATA_DIR", data.path().string()};
    std::shared_ptr<kelplugin::KelParams> params = std::make_shared<kelplugin::KelParams>();
    Host host;
    FrameDriver d{{1200, 600}};
    std::shared_ptr<kelplugin::editor::Window> window;
    HeldKeys held;
    gui::Modifiers mods;            // held now, as the framework reports them
    std::vector<gui::Event> pushed; // by the window since the last frame

    void SetUp() override {
        std::ofstream(data.path() / "settings.json") << R"({"no_update_check": true})";
        kelplugin::STANDALONE = true;
        host.p = params;
        window = kelplugin::editor::create(params).ui;
        frame();
        ASSERT_TRUE(window->keys.enabled);
    }
    void TearDown() override { kelplugin::STANDALONE = false; }

    void frame() {
        d.modifiers = mods;
        d.step(std::exchange(pushed, {}), [&](gui::Context& ctx) {
            gui::Ui root = ctx.layer_ui(gui::Layer::middle);
            window->ui(root, host);
        });
    }
    void hand_on(std::vector<gui::Event> events) {
        for (gui::Event& e : events)
            pushed.push_back(std::move(e));
    }
    // The key `code` going down as the framework reports it, and going up.
    void x_press(unsigned int code, const juce::KeyPress& press) {
        hand_on(key_down_events(held, press, code));
    }
    void x_release(unsigned int code) { hand_on(key_up_events(held, code, mods)); }
    // The framework handles the first queued X event of the key 'a'.
    void handle_x(std::deque<XKey>& queue) {
        const XKey e = queue.front();
        queue.pop_front();
        if (e.pressed)
            x_press(e.keycode, juce::KeyPress('a', modifiers_flags(), 'a'));
        else if (!is_repeat_release(e, queue.empty() ? nullptr : &queue.front()))
            x_release(e.keycode);
    }
    juce::ModifierKeys modifiers_flags() const {
        using M = juce::ModifierKeys;
        return M((mods.shift ? M::shiftModifier : 0) | (mods.ctrl ? M::ctrlModifier : 0) |
                 (mods.alt ? M::altModifier : 0));
    }
    std::vector<keyboards::Event> sent() {
        std::vector<keyboards::Event> out;
        keyboards::Event e;
        while (params->shared()->notes.pop(e))
            out.push_back(e);
        return out;
    }
};

constexpr unsigned int key_a = 38;

// X's key repeat on a key held 20 s (660 ms, then a repeat every 40 ms), as a
// server with detectable key repeat sends it (presses alone) and as one
// without does (a release and a press stamped alike), with some repeats
// swallowed on the way, handed on in frames that come on time or late with
// many events bunched up: one note from the press to the release.
TEST_F(Keys, AKeyHeldTwentySecondsIsOneNote) {
    const struct {
        const char* what;
        bool pairs;
    } servers[] = {{"detectable repeat", false}, {"release and press pairs", true}};
    // X events handled before each frame, in turn.
    const struct {
        const char* what;
        std::vector<int> per_frame;
    } cadences[] = {{"bunched", {25}}, {"late and uneven", {1, 0, 2, 0, 0, 90, 3, 0, 160, 7}}};
    for (const auto& server : servers) {
        for (const auto& cadence : cadences) {
            SCOPED_TRACE(std::string(server.what) + ", " + cadence.what);
            std::deque<XKey> queue{{key_a, 5000, true}};
            int n = 0;
            for (unsigned long t = 5660; t < 25000; t += 40, ++n) {
                // Every seventh repeat lost on the way: its press, or the
                // release of a pair.
                const bool swallowed = n % 7 == 3;
                if (server.pairs && !swallowed)
                    queue.push_back({key_a, t, false});
                if (server.pairs || !swallowed)
                    queue.push_back({key_a, t, true});
            }
            queue.push_back({key_a, 25000, false});

            std::vector<keyboards::Event> notes;
            for (std::size_t f = 0; !queue.empty(); ++f) {
                const int count = cadence.per_frame[f % cadence.per_frame.size()];
                for (int i = 0; i < count && queue.size() > 1; ++i)
                    handle_x(queue);
                if (queue.size() == 1) {
                    frame();
                    ASSERT_EQ(notes.size(), 1u) << "the note broke while its key was held";
                    handle_x(queue);
                }
                frame();
                for (const keyboards::Event& e : sent())
                    notes.push_back(e);
            }
            ASSERT_EQ(notes.size(), 2u);
            EXPECT_EQ(notes[0].kind, keyboards::Event::note_on);
            EXPECT_EQ(notes[0].key, 60);
            EXPECT_EQ(notes[1].kind, keyboards::Event::note_off);
            EXPECT_EQ(notes[1].id, notes[0].id);
            EXPECT_TRUE(window->keys.held.empty());
            EXPECT_TRUE(held.empty());
        }
    }
}

// Ctrl and a key as xdotool sends them (Ctrl down, the key down, the key up,
// Ctrl up) and as quick hands roll them (Ctrl up before the key), each event
// reaching the window before any frame: every shortcut sees Ctrl with its key.
TEST_F(Keys, ChordsReachTheFrameWithTheirModifiers) {
    window->settings.notes_open = true;
    window->show_patch = true;
    frame();
    frame();
    auto& view = window->patch_view;
    ASSERT_TRUE(view.patch);
    ASSERT_TRUE(window->placed.notes);
    ASSERT_TRUE(window->placed.patch);
    {
        std::lock_guard guard(params->shared()->info.lock);
        params->shared()->info.value.variations = 3;
    }
    const std::uint32_t first = view.patch->modules.front().id;

    // A chord of Ctrl and the key, with frames after the events that `cuts`
    // marks (bit i: after event i).
    const auto chord = [&](unsigned int code, char ch, bool rolled, unsigned cuts) {
        const auto cut = [&](int i) {
            if (cuts & (1u << i))
                frame();
        };
        mods.ctrl = true;
        cut(0);
        x_press(code, juce::KeyPress(ch, juce::ModifierKeys::ctrlModifier, 0));
        cut(1);
        if (rolled) {
            mods.ctrl = false;
            cut(2);
            x_release(code);
        } else {
            x_release(code);
            cut(2);
            mods.ctrl = false;
        }
        frame();
    };
    const auto notes_field = [&] { return window->placed.notes->center(); };

    for (const bool rolled : {false, true}) {
        for (unsigned cuts = 0; cuts < 8; ++cuts) {
            SCOPED_TRACE((rolled ? "rolled, cuts " : "instant, cuts ") + std::to_string(cuts));
            // Ctrl+A in the notes field selects all: typing replaces it.
            hand_on({FrameDriver::move(notes_field())});
            hand_on(FrameDriver::click(notes_field()));
            frame();
            ASSERT_TRUE(d.ctx().wants_keyboard_input());
            hand_on({gui::event::Text{"hello"}});
            frame();
            chord(38, 'a', rolled, cuts);
            hand_on({gui::event::Text{"x"}});
            frame();
            EXPECT_EQ(window->notes.buffer, "x") << "Ctrl+A";
            // Out of the field: the frame's and the patch view's shortcuts.
            const gui::Vec2 canvas = window->placed.patch->max - gui::Vec2{20, 20};
            hand_on({FrameDriver::move(canvas)});
            hand_on(FrameDriver::click(canvas));
            frame();
            frame();
            ASSERT_FALSE(d.ctx().wants_keyboard_input());

            const bool keyboard = window->settings.keyboard_open;
            chord(45, 'k', rolled, cuts);
            EXPECT_NE(window->settings.keyboard_open, keyboard) << "Ctrl+K";

            params->set_plain_at(kelplugin::p_variation, 1);
            chord(11, '2', rolled, cuts);
            EXPECT_EQ(params->plain(kelplugin::p_variation), 2) << "Ctrl+2";

            const std::size_t count = view.patch->modules.size();
            view.focused = first;
            view.selection = {first};
            chord(54, 'c', rolled, cuts);
            chord(55, 'v', rolled, cuts);
            frame();
            EXPECT_EQ(view.patch->modules.size(), count + 1) << "Ctrl+C, Ctrl+V";
            chord(52, 'z', rolled, cuts);
            frame();
            EXPECT_EQ(view.patch->modules.size(), count) << "Ctrl+Z";
            EXPECT_TRUE(sent().empty()) << "no note played with Ctrl";
        }
    }
}

// Keys typed faster than the frames come all reach a text field, each as a
// press of its own: a loaded machine paints a frame every 100 ms while a
// BackSpace goes down every 40 ms and up 30 ms later, and every other
// release reaches the window only together with the next press.
TEST(TypedKeys, EveryBackSpaceReachesATextField) {
    using namespace std::chrono_literals;
    FrameDriver d;
    HeldKeys held;
    std::string text = "abcdefghijkl";
    const auto ui = [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        ui.text_edit({{10, 10}, {300, 30}}, gui::Id("edit"), text);
    };
    d.run(1, ui);
    d.step({FrameDriver::move({100, 20})}, ui);
    d.step(FrameDriver::click({100, 20}), ui);
    d.step({FrameDriver::key(gui::Key::End), FrameDriver::key(gui::Key::End, false)}, ui);
    ASSERT_TRUE(d.ctx().wants_keyboard_input());

    constexpr unsigned int backspace = 22;
    std::vector<gui::Event> pushed; // by the window since the last frame
    const auto hand_on = [&](std::vector<gui::Event> events) {
        for (gui::Event& e : events)
            pushed.push_back(std::move(e));
    };
    const auto let_go = [&] { hand_on(key_up_events(held, backspace, {})); };
    bool late = false; // a release held back until the next press
    for (auto t = 0ms; t <= 400ms; t += 5ms) {
        const auto i = t / 40ms;
        if (t % 40ms == 0ms) {
            if (std::exchange(late, false))
                let_go();
            if (i < 9)
                hand_on(
                    key_down_events(held, juce::KeyPress(juce::KeyPress::backspaceKey), backspace));
        } else if (t % 40ms == 30ms) {
            if (i % 2 == 0)
                let_go();
            else
                late = true;
        }
        if (t % 100ms == 0ms)
            d.step(std::exchange(pushed, {}), ui);
    }
    for (int i = 0; i < 40 && (d.ctx().has_queued_input() || !pushed.empty()); ++i)
        d.step(std::exchange(pushed, {}), ui);
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(held.empty());
}

} // namespace
