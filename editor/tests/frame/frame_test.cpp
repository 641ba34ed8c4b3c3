/*
 * Runs the editor's whole frame with made-up input and looks at what it leaves behind: panel
 * rectangles, parameters, host calls, saved files and drawn colours. Most tests build the window
 * with make(), run a first step so that there is a layout to act on, then feed events or change
 * the shared state and step again. The engine's side is played by writing to the shared block, and
 * the host's side by the fixture's recording host. Time moves with the driver's clock, which tests
 * set by hand where a delay matters.
 */
#include "../patch/latch_kit.hpp"
#include "editor_fixture.hpp"
#include "frame/steps.hpp"
#include "kelplugin/editor/frame.hpp"
#include "kelplugin/editor/patch/canvas_frame.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/themes.hpp"
#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <sys/stat.h>

#include <cmath>
#include <fcntl.h>
#include <limits>

namespace {

using kel_test::EditorTest;
using kelvane_ui::gui::Key;
using kelvane_ui::gui::Modifiers;
using kelvane_ui::testing::FrameDriver;
namespace editor = kelplugin::editor;

// The second of the three flags is Ctrl.
constexpr Modifiers ctrl{false, true, false};

// Host calls carry parameter ids, not places in the table, so a test has to translate before it
// compares.
std::uint32_t id_of(std::size_t index) {
    return kelplugin::param_descs()[index].id;
}

// The two panels ask for 700 points, the whole height. The notes shrink by 248 to 52 and the
// keyboard by 16 to 384, which leaves the patch view everything above 228.
TEST(PanelLayout, KeepsThePatchViewItsRoom) {
    kelplugin::settings::Settings s;
    s.keyboard_open = true;
    s.notes_open = true;
    s.layout.keyboard_height = 400;
    s.layout.notes_height = 300;
    const auto l = editor::lay_out_panels(s, true, 0, 700);
    EXPECT_FLOAT_EQ(l.notes, 52);
    EXPECT_FLOAT_EQ(l.keyboard, 384);
    EXPECT_FLOAT_EQ(l.cursor, 228);
}

// A height from the settings file may not be a usable number. Infinity and NaN would spread
// through the sums of the layout, so they are replaced by the minimum passed in.
TEST(PanelLayout, HeightsThatAreNotFiniteCountAsTheMinimum) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(editor::panel_height(inf, 110), 110);
    EXPECT_FLOAT_EQ(editor::panel_height(std::nanf(""), 52), 52);
    EXPECT_FLOAT_EQ(editor::panel_height(200, 110), 200);
    kelplugin::settings::Settings s;
    s.keyboard_open = true;
    // 1e39 is beyond the largest float, about 3.4e38, so the cast gives infinity.
    s.layout.keyboard_height = static_cast<float>(1e39);
    EXPECT_TRUE(std::isfinite(editor::lay_out_panels(s, true, 0, 700).cursor));
}

// Uses the same heights as the plain layout test, so the view's bottom has to meet the cursor
// worked out there, 228. The view then starts at 66 and is 162 high.
TEST_F(EditorTest, PatchViewRectangleFollowsTheLayout) {
    write_settings("\"keyboard_open\": true, \"notes_open\": true, \"layout\": "
                   "{\"keyboard_height\": 400, \"notes_height\": 300, \"areas\": [true, false], "
                   "\"voice_share\": 0.6}");
    make();
    window->show_patch = true;
    driver.screen = {1200, 700};
    step();
    ASSERT_TRUE(window->placed.patch);
    EXPECT_FLOAT_EQ(window->placed.patch->top(), 66);
    EXPECT_FLOAT_EQ(window->placed.patch->bottom(), 228);
    EXPECT_FLOAT_EQ(window->placed.notes->height(), 52);
    EXPECT_FLOAT_EQ(window->placed.keyboard->height(), 384);

    // The view keeps a height of 150 even though the panels then no longer fit in the window.
    driver.screen = {1200, 300}; // too small for both panels
    step();
    EXPECT_FLOAT_EQ(window->placed.patch->height(), 150);
}

TEST_F(EditorTest, PlayViewGetsFourRectangles) {
    make();
    step();
    ASSERT_TRUE(window->placed.play);
    const auto& r = *window->placed.play;
    // The 1200 wide screen less a margin of 12 at each side leaves 1176; the first rectangle gets
    // 732 of it, and the last one ends at 1188.
    EXPECT_FLOAT_EQ(r[0].width(), 1176 - 444);
    EXPECT_FLOAT_EQ(r[3].right(), 12 + 1176);
    EXPECT_FLOAT_EQ(r[1].height(), 216);
}

TEST_F(EditorTest, SpaceTogglesRunOutsideTextFields) {
    make();
    step();
    const struct {
        Modifiers mods;
        bool toggles;
    } cases[] = {
        {{}, true}, {{false, false, true}, true}, {ctrl, false}, {{true, false, false}, false}};
    for (const auto& c : cases) {
        // Read anew for each case, since a toggle in one case carries over to the next.
        const bool before = params->on(kelplugin::p_run);
        step({FrameDriver::key(Key::Space, true, c.mods),
              FrameDriver::key(Key::Space, false, c.mods)});
        EXPECT_EQ(params->on(kelplugin::p_run) != before, c.toggles);
    }
}

TEST_F(EditorTest, SpaceTypedIntoTheNotesLeavesRunAlone) {
    write_settings("\"notes_open\": true");
    make();
    step();
    ASSERT_TRUE(window->placed.notes);
    step(FrameDriver::click(window->placed.notes->center()));
    step();
    // Tells a click that missed the field apart from a Space that got through to Run.
    ASSERT_TRUE(driver.ctx().wants_keyboard_input());
    const bool before = params->on(kelplugin::p_run);
    step({FrameDriver::key(Key::Space), FrameDriver::text(" "),
          FrameDriver::key(Key::Space, false)});
    EXPECT_EQ(params->on(kelplugin::p_run), before);
}

// While the make-module card is open, Space, Tab and Ctrl with a digit are
// not the frame's: they go to the card's fields when one has the keys.
TEST_F(EditorTest, TheMakeModuleCardKeepsSpaceTabAndCtrlDigits) {
    make();
    window->show_patch = true;
    step();
    auto& view = window->patch_view;
    ASSERT_TRUE(view.patch);
    const std::vector<std::uint32_t> ids{view.patch->modules.front().id};
    view.start_making(ids);
    ASSERT_TRUE(view.making);
    view.making->save_module = true;
    step();
    {
        // With three variations Ctrl+2 would be a valid pick, so a silent host shows that the card
        // held the key back and not that the variation was missing.
        std::lock_guard guard(shared.info.lock);
        shared.info.value.variations = 3;
    }
    // Sends the three shortcuts and expects none of the frame's answers: Run as it was, the patch
    // view still shown, no host call and the card still open. The calls are cleared first so that
    // earlier ones don't count.
    const auto keys_change_nothing = [&] {
        const bool run = params->on(kelplugin::p_run);
        host.calls.clear();
        step({FrameDriver::key(Key::Space), FrameDriver::text(" "),
              FrameDriver::key(Key::Space, false)});
        step({FrameDriver::key(Key::Tab), FrameDriver::key(Key::Tab, false)});
        step({FrameDriver::key(Key::Num2, true, ctrl), FrameDriver::key(Key::Num2, false, ctrl)});
        EXPECT_EQ(params->on(kelplugin::p_run), run);
        EXPECT_TRUE(window->show_patch);
        EXPECT_TRUE(host.calls.empty());
        ASSERT_TRUE(view.making);
    };
    {
        SCOPED_TRACE("the card open");
        keys_change_nothing();
    }
    // The name field: the card's section, then the "Save module" row.
    const kelvane_ui::gui::Rect body = view.body;
    // The card hangs from the top right corner of the view's body, so its left edge is found from
    // the right one.
    const float left = body.right() - editor::patch::popup_inset - editor::patch::make_card_width;
    const float l = left + 12;
    const float r = body.right() - editor::patch::popup_inset - 12;
    const float top =
        body.top() + editor::patch::popup_inset + kelvane_ui::widgets::section_head() + 4 + 24;
    // The field starts 64 points in, after its label, and ends 12 short of the right edge, hence
    // the 76. With 276 points between l and r it is 200 wide and its centre lies at l + 164.
    const kelvane_ui::gui::Vec2 field{l + 64 + ((r - l) - 76) / 2, top + 10};
    step({FrameDriver::move(field)});
    step(FrameDriver::click(field));
    // The click leaves the caret somewhere inside the name; End moves it behind the last letter,
    // where the comparison below expects the space.
    step({FrameDriver::key(Key::End), FrameDriver::key(Key::End, false)});
    ASSERT_TRUE(driver.ctx().wants_keyboard_input());
    const std::string name = view.making->name;
    {
        SCOPED_TRACE("its name field with the keys");
        keys_change_nothing();
    }
    // Exactly one space more: the Space reached the field once, and Tab and Ctrl+2 typed nothing
    // into it.
    EXPECT_EQ(view.making->name, name + " ");
}

TEST_F(EditorTest, CtrlDigitPicksOnlyExistingVariations) {
    make();
    step();
    // A count of 0 still allows the first variation, so Ctrl+1 is applied there and Ctrl+2 is not.
    const struct {
        std::size_t variations;
        Key digit;
        bool applied;
    } cases[] = {
        {3, Key::Num5, false}, {3, Key::Num3, true}, {0, Key::Num1, true}, {0, Key::Num2, false}};
    for (const auto& c : cases) {
        {
            std::lock_guard guard(shared.info.lock);
            shared.info.value.variations = c.variations;
        }
        host.calls.clear();
        step({FrameDriver::key(c.digit, true, ctrl)});
        // Looks for a set call of the variation parameter alone; which value was set is not
        // compared.
        const bool set = std::any_of(host.calls.begin(), host.calls.end(), [](const auto& call) {
            return std::get<0>(call) == 's' && std::get<1>(call) == id_of(kelplugin::p_variation);
        });
        EXPECT_EQ(set, c.applied);
    }
}

// saved() reads the settings file again each time, so every expectation also shows that the change
// was on disk by the end of that frame.
TEST_F(EditorTest, CtrlKAndCtrlNToggleThePanelsAndSave) {
    make();
    step();
    step({FrameDriver::key(Key::K, true, ctrl)});
    EXPECT_TRUE(saved().keyboard_open);
    step({FrameDriver::key(Key::N, true, ctrl)});
    EXPECT_TRUE(saved().notes_open);
    step({FrameDriver::key(Key::K, true, ctrl)});
    EXPECT_FALSE(saved().keyboard_open);
}

TEST_F(EditorTest, TabSwitchesTheMainViewAndEscapeClosesEveryCard) {
    make();
    step({FrameDriver::key(Key::Tab), FrameDriver::key(Key::Tab, false)});
    EXPECT_TRUE(window->show_patch);
    window->about_open = true;
    window->settings_panel.open = true;
    // A frame with both cards open comes before the key, so Escape meets cards that have been
    // drawn.
    step();
    step({FrameDriver::key(Key::Escape)});
    EXPECT_FALSE(window->about_open);
    EXPECT_FALSE(window->settings_panel.open);
}

// The patch is opened through a symbolic link. Saving has to change the file behind it: putting a
// new file in the link's place would leave the real one stale and lose its permissions.
TEST_F(EditorTest, QuickSaveWritesAJsonFileThroughItsLink) {
    make();
    step();
    const auto real = data.path() / "real.json";
    const auto link = data.path() / "My Patch.json";
    std::ofstream(real) << "{}";
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    {
        std::unique_lock guard(shared.file.lock);
        shared.file.value = kelplugin::PatchFile{link.string(), {}, false, std::nullopt};
    }
    step({FrameDriver::key(Key::S, true, ctrl)});
    ASSERT_TRUE(window->status);
    EXPECT_EQ(*window->status, (editor::Message{"Saved My Patch", false}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const auto text = kelplugin::read_file(real);
    ASSERT_TRUE(text);
    auto patch = rovivev::patch::Patch::from_json(*text);
    ASSERT_TRUE(patch);
    // The name comes from the path the user opened, the link, and not from real.json.
    EXPECT_EQ(patch->name, "My Patch");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(window->save_panel.open);
}

// A quick save needs an absolute path to an existing .json file. Each case breaks one part of
// that: no file at all, another format, a relative path, and a file that is gone.
TEST_F(EditorTest, QuickSaveOfAnythingElseOpensTheSaveCard) {
    make();
    step();
    const auto pch2 = data.path() / "old.pch2";
    // The file exists, so it is its format that sends the save to the card, not its absence.
    std::ofstream(pch2) << "x";
    const std::optional<std::string> paths[] = {std::nullopt, pch2.string(), "relative.json",
                                                (data.path() / "missing.json").string()};
    for (const auto& path : paths) {
        {
            std::unique_lock guard(shared.file.lock);
            shared.file.value.reset();
            if (path)
                shared.file.value = kelplugin::PatchFile{*path, {}, false, std::nullopt};
        }
        // The case before left the card open, which would make this one pass whatever the key did.
        window->save_panel.open = false;
        step(); // the closed card's name field gives up the keyboard
        step({FrameDriver::key(Key::S, true, ctrl)});
        EXPECT_TRUE(window->save_panel.open) << path.value_or("none");
    }
}

// The frame counts from the first time it sees a text. The same report four seconds later does not
// restart the count, so the toast stays at 7.9 seconds and is gone at 8.1.
TEST_F(EditorTest, ToastLastsEightSecondsFromTheFirstReport) {
    make();
    step();
    window->status = editor::Message{"Couldn't save: disk full", true};
    step();
    const double first = window->toast_since;
    ASSERT_EQ(window->toast_text, "Couldn't save: disk full");
    driver.time += 4;
    window->status = editor::Message{"Couldn't save: disk full", true};
    step();
    EXPECT_EQ(window->toast_since, first);
    driver.time = first + 7.9;
    step();
    EXPECT_TRUE(window->status);
    driver.time = first + 8.1;
    step();
    EXPECT_FALSE(window->status);
    // A frame passes without a status, after which the same text counts as a new report with a
    // start time of its own.
    step();
    window->status = editor::Message{"Couldn't save: disk full", true};
    step();
    EXPECT_GT(window->toast_since, first + 8);
}

TEST_F(EditorTest, DroppedFilesLoadTheFirstPatch) {
    make();
    step();
    const auto text_file = data.path() / "notes.txt";
    const auto patch_file = data.path() / "Bright.JSON";
    std::ofstream(text_file) << "hello";
    std::ofstream(patch_file) << kelplugin::default_patch().to_json();
    // The first file can't be loaded and is passed over instead of ending the drop with an error.
    // The second has its extension in capitals, so the match must ignore case.
    driver.dropped_files = {text_file.string(), patch_file.string()};
    step();
    ASSERT_TRUE(window->status);
    EXPECT_FALSE(window->status->is_error) << window->status->text;
    driver.dropped_files = {text_file.string()};
    step();
    EXPECT_EQ(*window->status,
              (editor::Message{"Couldn't load notes.txt: patches are .pch2 or .json files", true}));
}

TEST_F(EditorTest, MeterFalls24DecibelsASecond) {
    make();
    step();
    shared.peak[0] = 1.0f;
    step();
    EXPECT_FLOAT_EQ(window->levels[0], 1.0f);
    // Sixty frames make one second of the driver's clock. Over it the level falls from 1.0 to
    // about 0.063, which is -24 dB.
    driver.run(60, [&](kelvane_ui::gui::Context& ctx) {
        kelvane_ui::gui::Ui root = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        window->ui(root, host);
    });
    EXPECT_NEAR(20 * std::log10(window->levels[0]), -24.0, 0.05);
}

// A knob moved by the engine shows in the patch view at once, but the shared file is not marked as
// edited while a mouse button is held. The press is there only to hold that step back until the
// release.
TEST_F(EditorTest, EngineKnobMovesAreKeptOnceTheButtonIsUp) {
    make();
    step();
    // A knob of the default patch that a move changes.
    auto probe = kelplugin::default_patch();
    // Takes the first of each module's first eight knobs that accepts the value. The trial runs on
    // a copy, so the editor's patch still has the change ahead of it, and with the same 0.123 that
    // is pushed later. Once a knob is found, the inner loop's condition also stops the remaining
    // modules from replacing it.
    std::optional<std::pair<std::uint32_t, std::uint64_t>> knob;
    for (const auto& m : probe.modules)
        for (std::uint64_t k = 0; k < 8 && !knob; ++k)
            if (probe.set_param(probe.active_variation, m.id, k, 0.123f))
                knob = {m.id, k};
    ASSERT_TRUE(knob);
    step({FrameDriver::move({600, 300}), FrameDriver::press({600, 300})});
    ASSERT_TRUE(shared.knob_moves.push(kelplugin::KnobMove{knob->first, knob->second, 0.123f}));
    step();
    const auto edits = window->patch_view.edit_count;
    EXPECT_GT(edits, 0u);
    EXPECT_TRUE(window->engine_moved);
    // The view has counted the edit, yet the kept file must not show it before the button is up.
    EXPECT_FALSE(shared.kept_file() && shared.kept_file()->edited);
    step({FrameDriver::release({600, 300})});
    step();
    EXPECT_FALSE(window->engine_moved);
    ASSERT_TRUE(shared.kept_file());
    EXPECT_TRUE(shared.kept_file()->edited);
}

TEST_F(EditorTest, DialMovesBecomeMacroGesturesBelowSixteen) {
    make();
    step();
    host.calls.clear();
    ASSERT_TRUE(shared.dial_moves.push(kelplugin::DialMove{2, 0.5f}));
    // 16 is the first dial without a macro and has to be dropped without a host call.
    ASSERT_TRUE(shared.dial_moves.push(kelplugin::DialMove{16, 0.5f}));
    step();
    // Begin, set and end for dial 2 and nothing for dial 16; the set in the middle carries the id
    // of the macro two places after the first.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(std::get<1>(host.calls[1]), id_of(kelplugin::p_macro1 + 2));
}

// The kept size works in both directions. A new screen size is written into it, while a size
// written there by someone else is asked of the host.
TEST_F(EditorTest, KeptSizeBecomesOneResizeRequest) {
    make();
    step();
    driver.screen = {1300, 700}; // resized by hand: kept, not asked for
    step();
    EXPECT_EQ(shared.window[0].load(), 1300u);
    EXPECT_EQ(shared.window[1].load(), 700u);
    EXPECT_TRUE(host.resizes.empty());
    shared.window[0] = 1600;
    shared.window[1] = 900;
    step();
    // The recording host accepts the request but the screen stays at 1300 × 700, so this second
    // frame would repeat the request if the frame didn't remember having made it.
    step();
    ASSERT_EQ(host.resizes.size(), 1u);
    EXPECT_EQ(host.resizes[0], (kelplugin::WindowSize{1600, 900}));
}

} // namespace

namespace {

// Searches the last frame's vertices for an exact match, after turning the theme's colour into the
// form vertices use. A faded or blended shade of the same colour does not count.
bool has_colour(const std::vector<kelvane_ui::gui::ClippedMesh>& meshes, kelvane_ui::Color32 c) {
    const auto want = kelvane_ui::theme::straight(c);
    for (const auto& m : meshes)
        for (const auto& v : m.vertices)
            if (v.color == want)
                return true;
    return false;
}

TEST_F(EditorTest, HoveredFilesShowWhetherTheyWouldLoad) {
    using kelvane_ui::theme::Role;
    make();
    step();
    const auto error = kelvane_ui::theme::color(Role::error);
    // The error colour has to be missing at rest, or finding it later would prove nothing.
    EXPECT_FALSE(has_colour(driver.meshes(), error));
    // The test creates none of these files, so the answer has to come from their names alone.
    driver.hovered_files = {"/tmp/readme.txt"};
    step();
    EXPECT_TRUE(has_colour(driver.meshes(), error));
    driver.hovered_files = {"/tmp/readme.txt", "/tmp/Lead.pch2"};
    step();
    EXPECT_FALSE(has_colour(driver.meshes(), error)); // the patch file would load
}

// The followed theme file is looked at once a second for the whole process.
// A window opened after a long-open one used to start its input time at 0,
// under the last check's time, and never looked again.
TEST_F(EditorTest, AThemeFileIsFollowedAlsoAfterTheEditorIsReopened) {
    namespace theme = kelvane_ui::theme;
    // The chosen theme belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const theme::Theme before = theme::chosen();
    const std::filesystem::path file = data.path() / "Mine.json";
    auto write_theme = [&](const std::string& name) {
        theme::Theme t = theme::Theme::built_in().front();
        t.name = name;
        std::ofstream(file) << t.to_json(theme::Theme::built_in().front().name);
    };
    write_theme("Mine");
    {
        std::lock_guard guard(kelplugin::themes::FOLLOWING.lock);
        kelplugin::themes::FOLLOWING.value = {file, std::nullopt, 0.0};
    }
    make();
    // The first editor is open a long while: its input time is far on.
    driver.time = 500.0;
    // Following the file from here also leaves the shared time of the last look at 500 or later,
    // well ahead of a new window's clock.
    ASSERT_TRUE(view_test::until([&] { step(); }, [&] { return theme::chosen().name == "Mine"; }));
    window.reset();

    // Saved again while no editor is open; a new one opens.
    write_theme("Mine again");
    // Moves the modification time five seconds ahead, since two writes close together may get the
    // same time and the second would look like no change. The access time is left alone.
    struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), later, 0);
    // A driver of its own, because the first one's clock already stands past 500 and would hide
    // the case.
    kelvane_ui::testing::FrameDriver second{{1200, 600}};
    window = kelplugin::editor::create(params).ui;
    const bool followed = view_test::until(
        [&] {
            second.step({}, [&](kelvane_ui::gui::Context& ctx) {
                kelvane_ui::gui::Ui root = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
                window->ui(root, host);
            });
        },
        [&] { return theme::chosen().name == "Mine again"; });
    {
        // Ends the following before the test's folder, and the file in it, goes away.
        std::lock_guard guard(kelplugin::themes::FOLLOWING.lock);
        kelplugin::themes::FOLLOWING.value = {};
    }
    theme::apply(before);
    EXPECT_TRUE(followed);
}


// Each wheel turn scrolls what the pointer was over when it turned: notches
// over the notes followed by a move onto the canvas, handed on together (a
// busy or stopped program), leave the canvas where it was, however the
// frames fall; the same notches over the canvas scroll it.
TEST_F(EditorTest, TheWheelTurnsWhereThePointerWasNotWhereItEnds) {
    // Only the voice area is shown, so the canvas under the pointer is the one that scroll[0]
    // belongs to.
    write_settings("\"notes_open\": true, \"layout\": {\"notes_height\": 200, \"areas\": "
                   "[true, false]}");
    make();
    window->show_patch = true;
    driver.screen = {1200, 700};
    step();
    ASSERT_TRUE(window->placed.patch && window->placed.notes);
    const kelvane_ui::gui::Vec2 notes = window->placed.notes->center();
    // Near the canvas's right edge, clear of the modules.
    const kelvane_ui::gui::Vec2 canvas{window->placed.patch->right() - 30,
                                       window->placed.patch->center().y};
    const auto notch = FrameDriver::wheel({0, -1}, kelvane_ui::gui::WheelUnit::line);
    struct Case {
        const char* what;
        kelvane_ui::gui::Vec2 turned_over;
        bool scrolls;
    };
    for (const Case& c :
         {Case{"over the notes", notes, false}, Case{"over the canvas", canvas, true}}) {
        SCOPED_TRACE(c.what);
        // The batch ends over the canvas in both cases; only the place where the notches were
        // turned differs.
        const std::vector<kelvane_ui::gui::Event> batch{notch, notch, notch,
                                                        FrameDriver::move(canvas)};
        // The same four events are split into frames in different ways, because a wheel handler
        // that looks at the pointer's final place fails only when the move shares a frame with a
        // notch.
        for (const std::vector<bool>& cuts : kelvane_ui::testing::every_cut(batch.size())) {
            // Back to the top for each split, or the scroll from an earlier one would still be
            // above 0.
            window->patch_view.scroll[0] = {0, 0};
            step({FrameDriver::move(c.turned_over)});
            step();
            driver.feed(batch, cuts, [&](kelvane_ui::gui::Context& ctx) {
                kelvane_ui::gui::Ui root = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
                window->ui(root, host);
            });
            EXPECT_EQ(window->patch_view.scroll[0].y > 0, c.scrolls)
                << "scrolled to " << window->patch_view.scroll[0].y << " with frames "
                << kelvane_ui::testing::shown_cut(batch, cuts);
        }
    }
}

} // namespace
