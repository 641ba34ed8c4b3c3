// A script module that stops while it plays is told in the patch's notes
// card, naming the module, as long as it stays stopped. The plug-in core plays
// a script with the machine's libfaust whose delay, read from asin of its
// knob, leaves its line once the knob passes 1; the editor's picture shows
// the stop among the patch's warnings, with the badge on the notes button,
// drawn as that same line given as a warning; once the engine is built again
// (a rebuild, or an edit of the patch) the module plays afresh and the card
// holds no warning, or stops again, named again, where its knob still lies
// past 1.

#include "editor_fixture.hpp"
#include "plugin_hooks.hpp"

#include "faust_host/libfaust.hpp"
#include "faust_host/scanner.hpp"
#include "kel_testing/picture_match.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/manifest.hpp"
#include "support/patch_parts.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

namespace gui = kelvane_ui::gui;
namespace snapshot = kelvane_ui::snapshot;
namespace patch = rovivev::patch;
using kelplugin::editor::patch::Action;
using kelplugin::editor::patch::Cell;
using kelplugin::editor::patch::KnobTurn;
using kelvane_ui::theme::Role;
using rovivev::testkit::cable;
using rovivev::testkit::module;

const std::string told =
    "FX area: Wobble: stopped while playing: delay or table index out of range";

class ScriptStop : public kel_test::EditorTest {
protected:
    const gui::Vec2 size{1280, 720};
    std::unique_ptr<faust_host::Host> scanner;
    std::unique_ptr<kelplugin::Kelvane> plugin;
    std::vector<float> left = std::vector<float>(128), right = std::vector<float>(128);

    void TearDown() override {
        plugin.reset();
        kelplugin::module_hosts() = {};
        if (scanner)
            scanner->refresh(data.path() / "none"); // its kind leaves the registry
    }

    // In the effects area: an oscillator into the script, named Wobble, into
    // the output's left side, and the oscillator into its right side.
    static patch::Patch wobble() {
        patch::Patch p;
        p.modules = {module(1, "custom/OscA"), module(2, "faust/Asin", {0.0f}),
                     module(3, "kel/Out")};
        p.modules[1].name = "Wobble";
        for (auto& m : p.modules)
            m.area = patch::Area::fx;
        p.cables = {cable(1, 0, 2, 0), cable(2, 0, 3, 0), cable(1, 0, 3, 1)};
        return p;
    }
    void start() {
        std::filesystem::create_directories(data.path() / "modules");
        std::ofstream(data.path() / "modules" / "Asin.dsp")
            << "import(\"stdfaust.lib\"); process = _ @ "
               "int((asin(hslider(\"a\",0,-2,2,0.01))+2)*3) : *(0.5);\n";
        scanner =
            std::make_unique<faust_host::Host>([] { return faust_host::libfaust::Faust::load(); },
                                               [](std::string_view) { return std::nullopt; });
        faust_host::testing::hook_up(*scanner);
        const std::string text = wobble().to_json();
        shared.file.value =
            kelplugin::PatchFile{"", std::vector<std::uint8_t>(text.begin(), text.end())};
        write_settings(R"("notes_open": true)");
        make();
        kelplugin::LOOKED = false;
        plugin = kelplugin::Kelvane::init(*params, nullptr);
        plugin->reset(*params, 48000.0, 128);
    }
    void play() {
        const std::array<float*, 2> outs{left.data(), right.data()};
        kelplugin::Block block;
        block.outputs = outs;
        block.frames = left.size();
        plugin->process(*params, block);
    }
    // Blocks played until the script, once compiled, joins the playing patch
    // and plays; false once the deadline has passed.
    bool plays_once_compiled() {
        return kel_testing::wait_until([&] {
            play();
            return loudest(left) > 0.005f;
        });
    }
    static float loudest(const std::vector<float>& v) {
        float m = 0;
        for (float x : v)
            m = std::max(m, std::fabs(x));
        return m;
    }
    // What the scanner and the patch say, for a failure's message.
    std::string notes() {
        std::string out;
        for (const faust_host::Note& n : scanner->finished_notes())
            out += n.line() + "; ";
        std::lock_guard lock(shared.info.lock);
        for (const std::string& w : shared.info.value.warnings)
            out += w + "; ";
        return out;
    }
    // The script's line in the modules folder's notes, as the module
    // browser reads it.
    std::string script_note() {
        for (const faust_host::Note& n : scanner->finished_notes())
            if (n.file == "Asin.dsp")
                return n.line();
        return "(no note)";
    }
    std::vector<std::string> stops() {
        const auto lights = shared.lights();
        return lights ? lights->stop_notes() : std::vector<std::string>{};
    }
    // The notes card and the badge on the notes button, in the warnings'
    // colour.
    struct Warned {
        bool card = false;
        bool badge = false;
    };
    Warned warned() {
        const role_ink::Ink ink = EditorTest::ink(Role::warning, size);
        EXPECT_TRUE(window->placed.notes) << "no notes panel";
        const gui::Rect card = window->placed.notes.value_or(gui::Rect{});
        // The badge: the notes button's top-right corner, in the title bar.
        const gui::Rect title = window->placed.title;
        const gui::Rect badge{{title.left() + 412, title.top()},
                              {title.left() + 426, title.bottom()}};
        return {ink.bounds(card).has_value(), ink.bounds(badge).has_value()};
    }
    // The notes card as drawn, its pixels row by row.
    std::vector<std::uint8_t> card(const snapshot::Picture& picture) {
        const gui::Rect r = window->placed.notes.value_or(gui::Rect{});
        std::vector<std::uint8_t> out;
        for (int y = static_cast<int>(r.top()); y < static_cast<int>(r.bottom()); ++y)
            for (int x = static_cast<int>(r.left()); x < static_cast<int>(r.right()); ++x)
                for (int c = 0; c < 3; ++c)
                    out.push_back(picture.rgb[(static_cast<std::size_t>(y) * picture.width +
                                               static_cast<std::size_t>(x)) *
                                                  3 +
                                              static_cast<std::size_t>(c)]);
        return out;
    }
};

TEST_F(ScriptStop, AScriptStoppedWhilePlayingIsToldInTheNotesCardWhileItStaysStopped) {
    if (!faust_host::libfaust::Faust::load())
        GTEST_SKIP() << "libfaust isn't installed";
    start();
    ASSERT_TRUE(plays_once_compiled()) << "the script never played: " << notes();
    EXPECT_EQ(stops(), std::vector<std::string>{});
    const Warned playing = warned();
    EXPECT_FALSE(playing.card) << "a warning while the script plays";
    EXPECT_FALSE(playing.badge) << "a badge while the script plays";

    // Its knob pushed past 1: the delay's index leaves the line, and the
    // module stops.
    shared.params.push(kelplugin::ParamEdit{2, 0, 1.5f});
    ASSERT_TRUE(kel_testing::wait_until([&] {
        play();
        return !stops().empty();
    })) << "the module never stopped";
    EXPECT_EQ(stops(), std::vector<std::string>{told});
    const Warned stopped = warned();
    EXPECT_TRUE(stopped.card) << "the notes card tells nothing";
    EXPECT_TRUE(stopped.badge) << "no badge on the notes button";
    const snapshot::Picture shown = picture(size);
    // The same line as a warning of the patch's, with the engine's lights
    // (and so its stop) out of sight for a moment.
    {
        std::shared_ptr<const rovivev::Lights> lights;
        {
            std::lock_guard lock(shared.lights_slot.lock);
            lights = std::exchange(shared.lights_slot.value, nullptr);
        }
        std::vector<std::string> before;
        {
            std::lock_guard lock(shared.info.lock);
            before = std::exchange(shared.info.value.warnings, {told});
        }
        const snapshot::Picture expected = picture(size);
        {
            std::lock_guard lock(shared.info.lock);
            shared.info.value.warnings = before;
        }
        std::lock_guard lock(shared.lights_slot.lock);
        shared.lights_slot.value = lights;
        const gui::Rect r = window->placed.notes.value_or(gui::Rect{});
        const auto verdict =
            kel_testing::match_pictures(card(shown), card(expected), static_cast<int>(r.width()),
                                        static_cast<int>(r.height()), 3);
        EXPECT_TRUE(verdict.same) << verdict.summary();
    }

    // Built again, the engine plays the script afresh: the card is clear.
    shared.request(kelplugin::request_rebuild);
    ASSERT_TRUE(kel_testing::wait_until([&] {
        play();
        return stops().empty() && loudest(left) > 0.005f;
    })) << "the script never played again";
    const Warned again = warned();
    EXPECT_FALSE(again.card);
    EXPECT_FALSE(again.badge);
    EXPECT_TRUE(kel_testing::wait_until([&] {
        play();
        return script_note() == "Asin.dsp: Asin";
    })) << script_note();
}

// An edit builds the engine again, carrying each module that plays on into
// it: the stopped one is left behind, and the new engine's own instance of it
// plays with the edited patch's values. The script's note in the modules
// folder names the stop only while the playing engine holds it.
TEST_F(ScriptStop, AnEditBringsTheStoppedScriptBackOnceItsKnobIsTurnedBack) {
    if (!faust_host::libfaust::Faust::load())
        GTEST_SKIP() << "libfaust isn't installed";
    start();
    ASSERT_TRUE(plays_once_compiled()) << "the script never played: " << notes();
    auto& view = window->patch_view;
    ASSERT_TRUE(frames_until([&] { return view.patch.has_value(); }));
    // The script's knob turned in the editor, as a gesture.
    const auto turn = [&](float value) {
        view.turn_knobs(std::vector<KnobTurn>{{0, 2, value}}, shared);
        view.end_knob_gesture(shared);
    };
    // A module added to the effects area, and blocks played until the engine
    // built for the edit plays and says `done`.
    const rovivev::spec::Spec* added = rovivev::manifest::spec("custom/Constant");
    ASSERT_NE(added, nullptr);
    std::uint8_t row = 100;
    const auto edit_until = [&](auto done) {
        const std::shared_ptr<const rovivev::Lights> before = shared.lights();
        view.apply(Action::Add{added, patch::Area::fx, Cell{0, ++row}}, shared, 0.0);
        return frames_until([&] {
            play();
            return shared.lights() != before && done();
        });
    };

    turn(1.5f);
    ASSERT_TRUE(kel_testing::wait_until([&] {
        play();
        return !stops().empty();
    })) << "the module never stopped";
    EXPECT_EQ(stops(), std::vector<std::string>{told});

    // With its knob still past 1, the new instance stops again, with its note.
    EXPECT_TRUE(edit_until([&] { return !stops().empty(); })) << notes();
    EXPECT_EQ(stops(), std::vector<std::string>{told});

    EXPECT_EQ(script_note(), "Asin.dsp: stopped while playing: delay or table index out of range");

    // With its knob turned back, it plays again and the card is clear; so
    // is the script's line in the modules folder's notes, once the engine
    // that held the stopped instance has gone.
    turn(0.0f);
    ASSERT_TRUE(edit_until([&] { return stops().empty() && loudest(left) > 0.005f; }))
        << "the script never played again: " << notes();
    const Warned again = warned();
    EXPECT_FALSE(again.card) << "the notes card still warns";
    EXPECT_FALSE(again.badge) << "the notes button still has its badge";
    EXPECT_TRUE(kel_testing::wait_until([&] {
        play();
        return script_note() == "Asin.dsp: Asin";
    })) << script_note();
}

} // namespace
