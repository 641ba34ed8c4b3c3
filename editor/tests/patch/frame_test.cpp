// The patch view's frame in a headless GUI: the shortcut table, knob gestures,
// Escape, the shown variation, animation while the engine shows lights, zoom
// and the MIDI-learn prompt.

#include "latch_kit.hpp"
#include "view_fixture.hpp"

#include "kelplugin/editor/patch/clipboard.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "rovivev/lights.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace kelplugin::editor::patch;
using kelvane_ui::gui::Event;
using kelvane_ui::gui::Key;
using kelvane_ui::gui::Modifiers;
using kelvane_ui::testing::FrameDriver;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

// Runs the patch view inside a headless frame driver and checks what a step of input events leads
// to. Tests take one of two paths: the whole frame, where edits reach the patch, the undo history
// and the shared state, or the shortcut pass alone, where the resulting actions are collected and
// compared as text without being applied. Many whole-frame tests replace the canvas with a small
// function that feeds knob turns or actions into the frame's lists, so no test has to hit a real
// knob on screen.
constexpr Modifiers ctrl{false, true, false};
constexpr Modifiers ctrl_shift{false, true, true};

// One line per action: its kind and what tells it apart.
std::string describe(const Action& a) {
    std::ostringstream out;
    // Kinds without a branch of their own print only their variant index, which is enough to make
    // an unexpected action fail the comparison.
    std::visit(
        [&](const auto& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Action::Delete>) {
                out << "Delete";
                for (auto id : k.modules)
                    out << ' ' << id;
            } else if constexpr (std::is_same_v<T, Action::RemoveCables>) {
                out << "RemoveCables";
                for (auto c : k.cables)
                    out << ' ' << c;
            } else if constexpr (std::is_same_v<T, Action::Paste>) {
                // The row is a std::uint8_t, which a stream would print as a character, hence the
                // conversion to int.
                out << "Paste " << (k.area == Area::fx ? "fx" : "voice") << ' ' << k.place.x << ','
                    << int{k.place.row};
                for (const auto& m : k.clip.modules)
                    out << ' ' << m.kind;
            } else if constexpr (std::is_same_v<T, Action::Undo>) {
                out << "Undo";
            } else if constexpr (std::is_same_v<T, Action::Redo>) {
                out << "Redo";
            } else {
                out << "kind " << Action::Kind(k).index();
            }
        },
        a.kind);
    return out.str();
}

struct Frame : ::testing::Test {
    Fixture f;
    // Engines built in a test are freed with `params`, before the kit goes.
    view_test::LatchKit kit;
    kelplugin::testing::KitScope scope{kit};
    FrameDriver d;
    kelplugin::KelParams params;
    kelplugin::Shared& shared = *params.shared();
    PatchView v = f.view();

    Frame() {
        kit.set_open(true);
        // Keeps the view's patch as an edit before the first frame, so that the shared state and
        // the view start from the same patch. Tests that count kept edits therefore read the
        // counter first and compare against that.
        kelplugin::keep_edit(shared, v.published_seen, *v.patch);
    }

    // Runs the view's frame for one step of events.
    void show(std::vector<Event> events) {
        // The view gets the whole middle layer as its rectangle, with the same params and shared
        // state each time, so successive calls act as successive frames of one editor.
        d.step(std::move(events), [&](kelvane_ui::gui::Context& ctx) {
            kelvane_ui::gui::Ui ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
            v.show(ui, ui.max_rect(), params, shared);
        });
    }
    // The shortcut actions of one step of events.
    std::vector<std::string> shortcuts(std::vector<Event> events) {
        // A fresh list for each step. The actions stay in it unapplied, so the patch does not
        // change between calls; zoom and cable visibility are set on the view itself and do carry
        // over.
        FrameLists lists;
        d.step(std::move(events), [&](kelvane_ui::gui::Context& ctx) {
            kelvane_ui::gui::Ui ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
            v.shortcuts(ui, lists);
        });
        std::vector<std::string> out;
        for (const Action& a : lists.actions)
            out.push_back(describe(a));
        return out;
    }
    // Counts edits kept so far. It is only meaningful as a difference between two readings.
    std::uint64_t kept() const { return shared.changes.load(); }
};

Event key(Key k, Modifiers m = {}) {
    // Sends the press only. The modifiers belong to this event.
    return FrameDriver::key(k, true, m);
}

} // namespace

TEST_F(Frame, ShortcutTable) {
    // A clip of module 3, a kel/LFO. The held clip below comes from module 257, a kel/Mixer, so
    // the kind printed by a paste tells which of the two was used.
    const std::string clip3 = *clip_text(f.patch().extract(std::vector<std::uint32_t>{3}));
    struct Case {
        const char* name;
        std::vector<std::uint32_t> selection;
        std::optional<std::uint32_t> focused;
        std::optional<std::uint64_t> cable;
        std::vector<Event> events;
        std::vector<std::string> actions;
    };
    // The expected lists also fix priorities: a selected cable shields the modules from Delete,
    // and a selection counts only if it contains the focused module, so focus 1 with selection {2,
    // 3} cuts just module 1. The last case sends its events in a different order from the expected
    // actions, and its Delete 3 appears twice, once for the cut and once for the Delete key.
    const std::vector<Case> cases = {
        {"Ctrl+Z undoes", {}, {}, {}, {key(Key::Z, ctrl)}, {"Undo"}},
        {"Ctrl+Shift+Z redoes", {}, {}, {}, {key(Key::Z, ctrl_shift)}, {"Redo"}},
        {"Ctrl+Y redoes", {}, {}, {}, {key(Key::Y, ctrl)}, {"Redo"}},
        {"Ctrl+Shift+Y redoes", {}, {}, {}, {key(Key::Y, ctrl_shift)}, {"Redo"}},
        {"Z alone does nothing", {}, {}, {}, {key(Key::Z)}, {}},
        {"undo comes before redo",
         {},
         {},
         {},
         {key(Key::Y, ctrl), key(Key::Z, ctrl)},
         {"Undo", "Redo"}},
        {"Delete with a cable removes only the cable",
         {1, 2},
         1,
         2,
         {key(Key::Delete)},
         {"RemoveCables 2"}},
        {"Backspace removes the chosen modules",
         {1, 2},
         1,
         {},
         {key(Key::Backspace, ctrl)},
         {"Delete 1 2"}},
        {"Delete without a focused module does nothing", {1, 2}, {}, {}, {key(Key::Delete)}, {}},
        {"cut with a stale selection cuts the focused module",
         {2, 3},
         1,
         {},
         {key(Key::X, ctrl)},
         {"Delete 1"}},
        {"cut without a focused module does nothing", {2, 3}, {}, {}, {key(Key::X, ctrl)}, {}},
        {"a pasted clip text wins over the held clip",
         {},
         {},
         {},
         {kelvane_ui::gui::event::Paste{clip3}},
         {"Paste voice 51,0 kel/LFO"}},
        {"text that is no clip pastes the held clip",
         {},
         {},
         {},
         {kelvane_ui::gui::event::Paste{"hello"}},
         {"Paste voice 51,0 kel/Mixer"}},
        {"Ctrl+D duplicates right of the module",
         {},
         2,
         {},
         {key(Key::D, ctrl)},
         {"Paste voice 17,4 kel/SVF"}},
        // In one frame, so all with Ctrl: a frame has one set of modifiers.
        {"order: cut, paste, duplicate, delete, undo, redo",
         {},
         3,
         {},
         {key(Key::Y, ctrl), key(Key::Z, ctrl), key(Key::Delete, ctrl), key(Key::D, ctrl),
          kelvane_ui::gui::event::Paste{clip3}, kelvane_ui::gui::event::Cut{}},
         {"Delete 3", "Paste voice 51,0 kel/LFO", "Paste voice 34,0 kel/LFO", "Delete 3", "Undo",
          "Redo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The held clip is global and outlives a case, so it is set again each time and no case
        // depends on what an earlier one left there.
        keep_clip(*clip_text(f.patch().extract(std::vector<std::uint32_t>{257})));
        v.selection = c.selection;
        v.focused = c.focused;
        v.selected_cable = c.cable;
        EXPECT_EQ(shortcuts(c.events), c.actions);
    }
}

TEST_F(Frame, CopyAndCutFillBothClipboards) {
    // A placeholder that is no clip, so the checks below pass only if the copy really replaced it.
    keep_clip("old");
    v.focused = 3;
    shortcuts({key(Key::C, ctrl)});
    ASSERT_FALSE(d.copied().empty());
    std::optional<Clip> clip = read_clip(d.copied().back());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->patch.modules.at(0).kind, "kel/LFO");
    // The text handed to the system and the editor's own held clip must read back as the same
    // patch.
    EXPECT_EQ(clipboard()->patch, clip->patch);

    // A C without Ctrl in its own event is no copy.
    keep_clip("old");
    shortcuts({key(Key::C)});
    EXPECT_EQ(CLIPBOARD.text, std::optional<std::string>("old"));
}

TEST_F(Frame, PasteWithoutAnyClipDoesNothing) {
    {
        // Earlier tests in the same process may have left a clip here, so it is emptied
        // explicitly, under the lock that guards it.
        std::lock_guard guard(CLIPBOARD.lock);
        CLIPBOARD.text.reset();
    }
    EXPECT_TRUE(shortcuts({key(Key::V, ctrl)}).empty());
}

TEST_F(Frame, ZoomKeysAndFit) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        float zoom;
        Fit fit;
    };
    // One step multiplies or divides by 1.25, and 1 / 1.25 is 0.8. Plus and Minus in one frame do
    // not cancel to 1.0: Plus wins. A zoom key also beats Ctrl+0, so the fit stays done.
    const std::vector<Case> cases = {
        {"Ctrl+Plus", {key(Key::Plus, ctrl)}, 1.25f, Fit::done},
        {"Ctrl+Equals", {key(Key::Equals, ctrl)}, 1.25f, Fit::done},
        {"Ctrl+Minus", {key(Key::Minus, ctrl)}, 0.8f, Fit::done},
        {"Plus and Minus zoom in only",
         {key(Key::Minus, ctrl), key(Key::Plus, ctrl)},
         1.25f,
         Fit::done},
        {"Ctrl+0 asks for a fit", {key(Key::Num0, ctrl)}, 1.0f, Fit::asked},
        {"Ctrl+0 with a zoom key does not",
         {key(Key::Num0, ctrl), key(Key::Minus, ctrl)},
         0.8f,
         Fit::done},
        {"Minus without Ctrl", {key(Key::Minus)}, 1.0f, Fit::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.zoom = 1.0f;
        v.fit = Fit::done;
        // Zoom keys act on the view directly and must not come out as actions, which would put
        // them among the edits.
        EXPECT_TRUE(shortcuts(c.events).empty());
        EXPECT_FLOAT_EQ(v.zoom, c.zoom);
        EXPECT_EQ(v.fit, c.fit);
    }
    shortcuts({key(Key::W, ctrl)});
    EXPECT_FALSE(v.show_cables);
    shortcuts({key(Key::W, ctrl)});
    EXPECT_TRUE(v.show_cables);
}

TEST_F(Frame, NoPatchStillUndoesAndZooms) {
    v.patch.reset();
    v.focused = 1;
    // Cut and duplicate have nothing to work on without a patch, even with a module focused. Undo
    // is still passed on, as it needs no module.
    EXPECT_EQ(shortcuts({key(Key::Z, ctrl), key(Key::X, ctrl), key(Key::D, ctrl)}),
              std::vector<std::string>{"Undo"});
    shortcuts({key(Key::Plus, ctrl)});
    EXPECT_FLOAT_EQ(v.zoom, 1.25f);
}

TEST_F(Frame, TypingTakesTheKeysAwayFromTheShortcuts) {
    std::string text;
    const kelvane_ui::gui::Id field("frame-test-field");
    v.canvas_override = [&](PatchView&, kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect,
                            std::uint64_t, FrameLists&) {
        // The field is drawn before it asks for the focus, so the request made in one frame shows
        // in the next. That is why two empty frames run before the key is sent.
        ui.text_edit(kelvane_ui::gui::Rect{{10, 10}, {200, 30}}, field, text);
        ui.ctx().request_focus(field);
    };
    show({});
    show({});
    // Gives Ctrl+Z something to undo: if the shortcut got through, the name would change back.
    v.apply(Action::Rename{1, "Lead"}, shared, 1.0);
    show({key(Key::Z, ctrl)});
    EXPECT_EQ(v.patch->find(1)->name, "Lead");
}

TEST_F(Frame, AKnobDragIsOneUndoStepAndOneKeptEdit) {
    float value = 0.1f;
    v.canvas_override = [&](PatchView&, kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect,
                            std::uint64_t, FrameLists& lists) {
        // Stands in for a knob being dragged: each frame with the pointer down turns knob 2 of
        // module 1 a little further, and the frame of the release adds no turn.
        if (ui.input().pointer.any_down()) {
            lists.turns.push_back({2, 1, value});
            value += 0.1f;
        }
    };
    show({});
    const std::uint64_t before = kept();
    show({FrameDriver::press({100, 100})});
    for (int i = 0; i < 6; ++i)
        show({FrameDriver::move({100, 100.0f - static_cast<float>(i)})});
    // While the drag lasts the turns go to the engine's queue and the view's patch, but nothing is
    // kept yet. The release keeps the whole gesture once.
    EXPECT_EQ(kept(), before);
    show({FrameDriver::release({100, 95})}); // where the last move left the pointer
    EXPECT_EQ(kept(), before + 1);
    EXPECT_EQ(v.undo.size(), 1u);
    // One press and six moves make seven frames with the pointer down, so seven turns, all within
    // a single undo step.
    EXPECT_EQ(v.edit_count, 7u);
    EXPECT_FALSE(v.rebuild_wanted);
    kelplugin::ParamEdit edit;
    int queued = 0;
    // Empties the queue and leaves the last turn in edit. The patch must hold exactly that value,
    // so engine and editor end the drag in agreement.
    while (shared.params.pop(edit))
        ++queued;
    EXPECT_EQ(queued, 7);
    EXPECT_EQ(edit.module, 1u);
    EXPECT_EQ(edit.param, 2u);
    EXPECT_EQ(v.patch->param(0, 1, 2), std::optional<float>(edit.value));
    EXPECT_EQ(*view_test::published(shared), *v.patch);

    // A second drag is a second undo step.
    show({FrameDriver::press({100, 100})});
    // Press and release without a move still turn the knob once, in the frame of the press, so
    // this gesture has something to undo and keep.
    show({FrameDriver::release({100, 100})});
    EXPECT_EQ(v.undo.size(), 2u);
    EXPECT_EQ(kept(), before + 2);
}

TEST_F(Frame, AKnobTurnToTheSameValueIsKeptNowhere) {
    v.canvas_override = [&](PatchView&, kelvane_ui::gui::Ui&, kelvane_ui::gui::Rect, std::uint64_t,
                            FrameLists& lists) {
        // Pushes the same turn in every frame. Only the first one changes the value.
        lists.turns.push_back({2, 1, 0.5f});
    };
    show({});
    const std::uint64_t before = kept();
    const std::uint64_t edits = v.edit_count;
    show({});
    EXPECT_EQ(kept(), before);
    EXPECT_EQ(v.edit_count, edits);
    kelplugin::ParamEdit edit;
    int queued = 0;
    while (shared.params.pop(edit))
        ++queued;
    // The one entry comes from the first frame; the repeated turn is not even sent to the engine.
    EXPECT_EQ(queued, 1);
}

TEST_F(Frame, AnEditStartsItsRebuildInTheSameFrame) {
    shared.engine_rate = 48000.0f;
    bool once = true;
    v.canvas_override = [&](PatchView&, kelvane_ui::gui::Ui&, kelvane_ui::gui::Rect, std::uint64_t,
                            FrameLists& lists) {
        // The exchange is true only the first time, so one edit is made however many frames
        // follow. Without it, the polling below would keep asking for new rebuilds.
        if (std::exchange(once, false))
            lists.actions.emplace_back(Action::SetText{1, "frame"});
    };
    show({});
    EXPECT_TRUE(v.rebuild);
    // Frames are what move the rebuild along to its end, so the wait runs a frame for each look.
    // The count then shows that those frames started no second build.
    EXPECT_TRUE(view_test::until([&] { show({}); }, [&] { return !v.rebuild; }));
    EXPECT_EQ(kit.built.load(), 1);
}

TEST_F(Frame, EscapeEndsMacroMode) {
    v.macro_being_set = 3;
    // An ordinary key first, to show that it is Escape and not just any key that ends the mode.
    show({key(Key::A)});
    EXPECT_EQ(v.macro_being_set, std::optional<std::uint8_t>(3));
    show({key(Key::Escape)});
    EXPECT_EQ(v.macro_being_set, std::nullopt);
}

TEST_F(Frame, TheEnginesLightsKeepTheFramesComing) {
    show({});
    // Drops the requests of the first frame. The next frame shows that an idle view asks for no
    // repaint, so the request seen later must be due to the lights.
    d.take_repaint_requests();
    show({});
    EXPECT_EQ(d.take_repaint_requests(), 0);

    rovivev::Lights::Layout layout;
    layout.outputs = 1;
    {
        std::lock_guard guard(shared.lights_slot.lock);
        shared.lights_slot.value = std::make_shared<rovivev::Lights>(std::move(layout));
    }
    show({});
    EXPECT_GT(d.take_repaint_requests(), 0);
    EXPECT_NE(v.lights, nullptr);
}

TEST_F(Frame, TheShownVariation) {
    Patch p = f.patch();
    p.variations.resize(3);
    p.active_variation = 1;
    struct Case {
        double host;
        bool variations;
        std::uint64_t shown;
    };
    // The host counts variations from 1 and the view from 0. With three variations, 3 shows index
    // 2, while 4 is past the end and falls back to the active one, index 1. A host value of 0
    // gives the first. Without variations the number is not checked against a count, so 9 gives 8.
    for (const Case& c :
         std::vector<Case>{{1, true, 0}, {3, true, 2}, {4, true, 1}, {0, true, 0}, {9, false, 8}}) {
        SCOPED_TRACE(c.host);
        Patch q = p;
        if (!c.variations)
            q.variations.clear();
        v.patch = q;
        EXPECT_EQ(v.variation_shown(c.host), c.shown);
    }
    v.patch.reset();
    EXPECT_EQ(v.variation_shown(5), 0u);
}

TEST_F(Frame, ZoomKeepsTheAreasCentres) {
    // Zoom is held between 0.3 and 2.0, and requests outside end at the nearer limit.
    v.zoom_to(5.0f);
    EXPECT_FLOAT_EQ(v.zoom, 2.0f);
    v.zoom_to(0.1f);
    EXPECT_FLOAT_EQ(v.zoom, 0.3f);

    v.zoom = 1.0f;
    // Only the first area gets a rectangle, so only its scroll is expected to change. Its centre
    // is half its size past the scroll: 50 + 200 = 250 and 60 + 150 = 210.
    v.area_rects[0] = kelvane_ui::gui::Rect{{0, 0}, {400, 300}};
    v.scroll = {{{50, 60}, {7, 8}}};
    v.zoom_to(2.0f);
    // The centre (250, 210) of the area in unzoomed grid pixels stays there.
    EXPECT_FLOAT_EQ(v.scroll[0].x, 2 * 250 - 200);
    EXPECT_FLOAT_EQ(v.scroll[0].y, 2 * 210 - 150);
    EXPECT_EQ(v.scroll[1], (kelvane_ui::gui::Vec2{7, 8}));
    // Zooming back returns to the start: (300 + 200) / 2 - 200 = 50 and (270 + 150) / 2 - 150 =
    // 60.
    v.zoom_to(1.0f);
    EXPECT_FLOAT_EQ(v.scroll[0].x, 50);
    EXPECT_FLOAT_EQ(v.scroll[0].y, 60);
}

TEST_F(Frame, LearningText) {
    using rovivev::patch::ParamRef;
    struct Case {
        std::optional<ParamRef> target;
        std::optional<std::string> text;
    };
    // With its own name cleared, module 3 must be shown by the label of its kind, LFO.
    v.patch->find(3)->name.clear();
    v.patch->set_macro_name(2, "Cutoff");
    const std::string tail = " · Esc: stop";
    // A target gives no text when its module or knob does not exist, or when the setting is not a
    // macro. Macros count from 0 in the data and from 1 on screen: setting(1, 2) finds the name
    // stored for macro 2, and setting(8, 0) appears as Macro 9.
    for (const Case& c : std::vector<Case>{
             {ParamRef::module(1, 2), "MIDI learn: move a controller for VCO1 · Level" + tail},
             {ParamRef::module(3, 0), "MIDI learn: move a controller for LFO · Rate" + tail},
             {ParamRef::module(1, 6), std::nullopt},
             {ParamRef::module(99, 0), std::nullopt},
             {ParamRef::setting(1, 2), "MIDI learn: move a controller for Cutoff" + tail},
             {ParamRef::setting(8, 0), "MIDI learn: move a controller for Macro 9" + tail},
             {ParamRef::setting(8, 8), std::nullopt},
             {ParamRef::setting(2, 0), std::nullopt},
             {std::nullopt, std::nullopt}}) {
        v.learning = c.target;
        EXPECT_EQ(v.learning_text(), c.text);
    }
    v.learning = ParamRef::setting(1, 2);
    // The target is still set here, so the missing patch alone must be enough to give no text.
    v.patch.reset();
    EXPECT_EQ(v.learning_text(), std::nullopt);
}
