// The window's wheel and key events, converted as the window glue converts
// what the framework hands it, driven through the editor's frames: the canvas,
// a knob and a list agree on the wheel's direction, and the computer keyboard's
// notes end with their keys whatever modifiers come and go meanwhile.

#include "gui_host/editor/juce_input.hpp"
#include "gui_host/editor/keys.hpp"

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
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace {

namespace gui = kelvane_ui::gui;
using gui_host::editor::HeldKeys;
using gui_host::editor::key_down_events;
using gui_host::editor::key_up_events;
using gui_host::editor::modifiers_of;
using gui_host::editor::wheel_event;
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

// The editor as the standalone program opens it, in a data folder of its own.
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
    // The window's clock: a frame every 16 ms.
    HeldKeys::Clock::time_point now{};
    // What the shell reports held, by the key on the keyboard: 'a' and 'A'
    // are one key.
    std::map<int, bool> down;
    static int key_of(int code) { return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code; }

    void SetUp() override {
        std::ofstream(data.path() / "settings.json") << R"({"no_update_check": true})";
        kelplugin::STANDALONE = true;
        host.p = params;
        window = kelplugin::editor::create(params).ui;
        frame({});
        ASSERT_TRUE(window->keys.enabled);
    }
    void TearDown() override { kelplugin::STANDALONE = false; }

    void frame(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui root = ctx.layer_ui(gui::Layer::middle);
            window->ui(root, host);
        });
        now += std::chrono::milliseconds(16);
    }
    // A press of the key (or its repeat) as the shell reports it.
    void press(int code, const juce::ModifierKeys& mods, juce::juce_wchar text) {
        down[key_of(code)] = true;
        d.modifiers = modifiers_of(mods);
        frame(key_down_events(held, juce::KeyPress(code, mods, text), now));
    }
    // The shell's key repeat (X starts it once a key is held 660 ms) when the
    // framework passes it on as a release and a press together.
    void repeat(int code, const juce::ModifierKeys& mods, juce::juce_wchar text) {
        now += std::chrono::milliseconds(660);
        down[key_of(code)] = false;
        held.release_up([&](int c) { return down[key_of(c)]; }, now);
        down[key_of(code)] = true;
        auto events = key_down_events(held, juce::KeyPress(code, mods, text), now);
        d.modifiers = modifiers_of(mods);
        frame(std::move(events));
    }
    void modifiers(const juce::ModifierKeys& mods) {
        d.modifiers = modifiers_of(mods);
        frame({});
    }
    // The shell no longer reports the key down.
    void release(int code, const juce::ModifierKeys& mods) {
        down[key_of(code)] = false;
        d.modifiers = modifiers_of(mods);
        held.release_up([&](int c) { return down[key_of(c)]; }, now);
        // Handed on once the key repeat's gap has passed: at the next frame.
        frame(key_up_events(held, modifiers_of(mods), now));
        frame(key_up_events(held, modifiers_of(mods), now));
    }
    std::vector<keyboards::Event> sent() {
        std::vector<keyboards::Event> out;
        keyboards::Event e;
        while (params->shared()->notes.pop(e))
            out.push_back(e);
        return out;
    }
};

// X repeats a held key while Shift goes down and up: the shell reports 'A'
// (65) for the key that went down as 'a' (97), the framework sometimes
// passes a repeat on as a release and a press, and Ctrl held at the release
// comes with it. None of it touches the note.
TEST_F(Keys, ModifiersWhileANoteIsHeldChangeNothingAboutIt) {
    using M = juce::ModifierKeys;
    const struct {
        const char* what;
        M at_release;
    } cases[] = {{"Shift", M(M::shiftModifier)},
                 {"Ctrl", M(M::ctrlModifier)},
                 {"Alt", M(M::altModifier)},
                 {"none", M()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press('a', M(), 'a');
        auto on = sent();
        ASSERT_EQ(on.size(), 1u);
        EXPECT_EQ(on[0].kind, keyboards::Event::note_on);
        EXPECT_EQ(on[0].key, 60);

        repeat('a', M(), 'a');
        modifiers(M(M::shiftModifier));
        press('A', M(M::shiftModifier), 'A');
        repeat('A', M(M::shiftModifier), 'A');
        modifiers(c.at_release);
        press('a', c.at_release, c.at_release.isCtrlDown() ? 1 : 'a');
        EXPECT_TRUE(sent().empty()) << "repeats and modifiers play nothing and stop nothing";
        ASSERT_EQ(window->keys.held.size(), 1u);

        release('a', c.at_release);
        auto off = sent();
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(off[0].kind, keyboards::Event::note_off);
        EXPECT_EQ(off[0].key, 60);
        EXPECT_EQ(off[0].id, on[0].id);
        EXPECT_TRUE(window->keys.held.empty());
        EXPECT_TRUE(held.empty());
        modifiers(M());
    }
}

// Keys typed faster than the frames come all reach a text field, each as a
// press of its own: a loaded machine paints a frame every 100 ms while a
// BackSpace goes down every 40 ms and up 30 ms later, every other release
// reaches the window only together with the next press, and one never does
// (the framework took it and the next press for the key repeat).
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

    bool down = false;
    const auto is_down = [&](int) { return down; };
    const HeldKeys::Clock::time_point start{};
    HeldKeys::Clock::time_point now = start;
    std::vector<gui::Event> pushed; // by the window since the last frame
    const auto let_go = [&] {
        down = false;
        held.release_up(is_down, now);
    };
    const auto frame = [&] {
        for (gui::Event& e : key_up_events(held, {}, now))
            pushed.push_back(std::move(e));
        d.step(std::exchange(pushed, {}), ui);
    };
    bool late = false; // a release held back until the next press
    for (auto t = 0ms; t <= 400ms; t += 5ms) {
        now = start + t;
        const auto i = t / 40ms;
        if (t % 40ms == 0ms) {
            if (std::exchange(late, false)) {
                let_go();
                now += 100us;
            }
            if (i < 9) {
                down = true;
                for (gui::Event& e :
                     key_down_events(held, juce::KeyPress(juce::KeyPress::backspaceKey), now))
                    pushed.push_back(std::move(e));
            }
        } else if (t % 40ms == 30ms && i != 4) {
            if (i % 2 == 0)
                let_go();
            else
                late = true;
        }
        if (t % 100ms == 0ms)
            frame();
    }
    for (int i = 0; i < 40 && (d.ctx().has_queued_input() || !held.empty()); ++i) {
        now += 100ms;
        frame();
    }
    EXPECT_EQ(text, "abc");
}

} // namespace
