// The patch card's frame: the split between the areas, the fit, the card over
// the areas, and making a module from a module menu's request.

#include "view_fixture.hpp"

#include "../role_ink.hpp"
#include "kelvane_ui/gui/visuals.hpp"

#include "kelplugin/editor/patch/canvas_frame.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace kelplugin::editor::patch;
using kelvane_ui::gui::Vec2;
using kelvane_ui::testing::FrameDriver;
using rovivev::composite::Endpoint;
namespace gui = kelvane_ui::gui;
namespace fs = std::filesystem;

namespace {

// The share applies to the body's height less the 10 points of the divider, and both areas are
// then held to at least 60 points each while there is room for that. Below 120 points to share,
// the two areas get half each and the share no longer counts.
TEST(CanvasSplit, AreasAndDivider) {
    struct Case {
        float height, share;
        // Voice is where the voice area ends and fx_top where the FX area begins, so the two
        // differ by the divider's 10 points in each case. At height 4 there are −6 points to
        // share: the voice area ends at −3 and the FX area begins at 7, below its own bottom at 4.
        float voice, fx_top; // relative to the body's top
    };
    const std::vector<Case> cases = {
        {400, 0.6f, 234, 244},                   // 0.6 × 390
        {400, 0.0f, 60, 70},                     // held to 60
        {400, 1.0f, 330, 340},                   // held to 390 − 60
        {100, 0.9f, 45, 55},                     // 90 to share: 45 each whatever the share
        {100, 0.1f, 45, 55},   {4, 0.5f, -3, 7}, // lower than the divider: degenerate, no failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The body starts at y = 50, so a split that measured from zero instead of from the body's
        // top would fail here.
        const Split s = split({{0, 50}, {600, 50 + c.height}}, c.share);
        EXPECT_FLOAT_EQ(s.voice.bottom() - 50, c.voice);
        EXPECT_FLOAT_EQ(s.divider.height(), 10);
        EXPECT_FLOAT_EQ(s.fx.top() - 50, c.fx_top);
        EXPECT_FLOAT_EQ(s.fx.bottom(), 50 + c.height);
    }
}

TEST(CanvasFit, ZoomOfTheAreas) {
    const std::vector<Placed> wide{{1, {0, 0, 1000, 100}}, {2, {0, 100, 200, 300}}};
    // The content is 1000 wide and would fit a width of 620 at 0.62; the expected 0.6 covers 600
    // points and leaves 20 free. The width decides here, as the height has room to spare at that
    // zoom.
    const std::optional<float> z = area_fit({620, 400}, wide);
    ASSERT_TRUE(z);
    EXPECT_FLOAT_EQ(*z, 0.6f);
    EXPECT_FALSE(area_fit({620, 400}, {}));

    // The smallest fit among the areas wins: 1.2 and 0.9 give 0.9. At the start the result is also
    // held between 0.75 and 1.5, while a later fit may go down to 0.3. An area with nothing to fit
    // is passed over, and without a single value there is no zoom at all.
    struct Case {
        std::vector<std::optional<float>> zooms;
        bool start;
        std::optional<float> zoom;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {{0.6f}, true, 0.75f},
        {{0.6f}, false, 0.6f},
        {{0.1f}, false, 0.3f},
        {{3.0f}, true, 1.5f},
        {{1.2f, 0.9f}, true, 0.9f},
        {{std::nullopt, 1.1f}, false, 1.1f},
        {{nan, 1.1f}, false, 1.1f}, // a NaN gives way
        {{nan}, true, 0.75f},
        {{std::nullopt}, true, std::nullopt}, // nothing to fit: try again later
        {{}, false, std::nullopt},
    };
    // A NaN equals nothing, itself included, so one that leaked into the result would fail this
    // comparison rather than slip through.
    for (const Case& c : cases)
        EXPECT_EQ(fitted_zoom(c.zooms, c.start), c.zoom);
}

// Each test gets its own view, frame driver and data folder. The tests either run whole canvas
// frames through step, or call start_making and finish_making directly and look at what they leave
// in the view and in the list of actions.
struct CanvasFrame : ::testing::Test {
    view_test::Fixture f;
    FrameDriver d{{1280, 720}};
    // Members are set up in the order they are declared, so the fixture has to stand above the
    // view that is made from it.
    PatchView v = f.view();
    FrameLists lists;
    const gui::Rect card{{0, 0}, {1280, 720}};
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folders.
    fs::path dir = fs::temp_directory_path() / ("kel-canvas-" + std::to_string(::getpid()));

    CanvasFrame() {
        // A folder left by an earlier run with the same process id would bring stale modules into
        // the name checks, so it goes first.
        fs::remove_all(dir);
        fs::create_directories(dir / "modules");
        ::setenv("KELVANE_DATA_DIR", dir.c_str(), 1);
    }
    ~CanvasFrame() override {
        ::unsetenv("KELVANE_DATA_DIR");
        fs::remove_all(dir);
    }
    // Runs one frame of the canvas with the given input. The view and the lists outlive the call,
    // so a press in one step and a move in the next belong to the same drag.
    void step(std::vector<gui::Event> events = {}) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            v.canvas(ui, card, 0, lists);
        });
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the next line of a test reads the folder.
        std::ofstream(dir / "modules" / name) << text;
    }
};

TEST_F(CanvasFrame, FrameLaysOutAndFits) {
    v.fx_shown = true;
    v.current_area = Area::fx;
    step();
    // The canvas fills these while it lays out: index 0 is the voice area, index 1 the FX area,
    // and an area that is hidden has no rectangle.
    ASSERT_TRUE(v.area_rects[0] && v.area_rects[1]);
    EXPECT_EQ(v.area_rects[0]->top(), v.body.top());
    EXPECT_EQ(v.area_rects[1]->bottom(), v.body.bottom());
    EXPECT_FLOAT_EQ(v.area_rects[1]->top() - v.area_rects[0]->bottom(), 10);
    EXPECT_EQ(v.fit, Fit::done);
    // A first fit never goes below 0.75, the lower bound that fitted_zoom keeps at the start.
    EXPECT_GE(v.zoom, 0.75f);

    // Only the FX area: it takes the whole body and becomes current.
    v.voice_shown = false;
    // The current area is set to the one just hidden, so the frame has to move it to the area
    // still in view.
    v.current_area = Area::voice;
    step();
    EXPECT_FALSE(v.area_rects[0]);
    EXPECT_EQ(*v.area_rects[1], v.body);
    EXPECT_EQ(v.current_area, Area::fx);
}

TEST_F(CanvasFrame, FitWaitsForAModule) {
    v.patch->modules.clear();
    v.patch->cables.clear();
    step();
    // With no modules there is no zoom to take, so the fit must stay pending. Were it marked done
    // here, the first module added would never be fitted.
    EXPECT_EQ(v.fit, Fit::start);
    v.patch->add_module(f.spec("kel/VCO"), Area::voice, 0, 0, "VCO");
    step();
    EXPECT_EQ(v.fit, Fit::done);
}

TEST_F(CanvasFrame, DividerDragStopsAtTheTopAndRaisesTheFlagOnce) {
    v.fx_shown = true;
    step();
    // The divider is the gap between the two area rectangles of the last frame, which is why a
    // step has to come before this.
    const gui::Rect divider{{v.body.left(), v.area_rects[0]->bottom()},
                            {v.body.right(), v.area_rects[1]->top()}};
    const Vec2 grip = divider.center();
    step({FrameDriver::press(grip)});
    step({FrameDriver::move(grip + Vec2{0, -20})});
    // The pointer stays at the card's top edge for several frames. The share must rest at its
    // floor instead of drifting, and the layout must not be reported as changed while the button
    // is down.
    for (int i = 0; i < 5; ++i)
        step({FrameDriver::move({grip.x, 0})});
    // The share has its own floor, apart from the 60 points in split. A card 720 high leaves at
    // most 710 points to share, and 0.05 of that is 35.5, so the voice area is still laid out 60
    // high.
    EXPECT_FLOAT_EQ(v.voice_share, 0.05f);
    EXPECT_FALSE(v.layout_changed);
    EXPECT_EQ(d.cursor(), gui::CursorIcon::resize_vertical);
    step({FrameDriver::release({grip.x, 0})});
    EXPECT_TRUE(v.layout_changed);
}

TEST_F(CanvasFrame, StartOfMaking) {
    v.patch->add_module(f.spec("Name"), Area::voice, 51, 0, "Name");
    // add_module puts the new module at the end of the list, so its id can be read from there.
    const std::uint32_t name_id = v.patch->modules.back().id;
    v.patch->add_module(f.spec("kel/VCO"), Area::voice, 34, 8, "VCO");
    const std::uint32_t below = v.patch->modules.back().id;

    // Only a "Name" module: nothing to make.
    v.start_making(std::vector<std::uint32_t>{name_id});
    EXPECT_FALSE(v.making);
    ASSERT_TRUE(v.status);
    EXPECT_EQ(v.status->text,
              "Pick the modules first: click one, Ctrl+click more, or Shift+drag around them.");

    // Left to right, then top to bottom; the label module stays out.
    v.add_menu_open = true;
    // The ids come in mixed order. The last VCO stands at x = 34, y = 8 and so sorts behind 1, 3
    // and 4, and the label module is dropped without a message since others remain.
    v.start_making(std::vector<std::uint32_t>{below, 3, name_id, 1, 4});
    ASSERT_TRUE(v.making);
    EXPECT_EQ(v.making->ids, (std::vector<std::uint32_t>{1, 3, 4, below}));
    EXPECT_FALSE(v.add_menu_open);
    // Labels and items run in parallel: the label at an index belongs to the item at the same
    // index, and code that changes one list must keep the other in step.
    EXPECT_EQ(v.making->labels.size(), v.making->items.size());

    // LFO1 (outside) cables VCO1's Sync and moves its knob 0.
    v.start_making(std::vector<std::uint32_t>{1});
    // Looks the item up in the current making at each call, so it also serves after start_making
    // has run again. An endpoint that isn't listed gives a default item.
    auto item = [&](Endpoint e) {
        for (const MakeItem& i : v.making->items)
            if (i.key == e)
                return i;
        return MakeItem{};
    };
    EXPECT_EQ(item({Endpoint::Kind::Input, 1, 2}).note, "cabled");
    EXPECT_TRUE(item({Endpoint::Kind::Input, 1, 2}).shown);
    EXPECT_EQ(item({Endpoint::Kind::Knob, 1, 0}).note, "morphed");
    // Nothing outside the group cables this input or moves knob 1 below, so both start unticked.
    EXPECT_FALSE(item({Endpoint::Kind::Input, 1, 0}).shown);
    EXPECT_FALSE(item({Endpoint::Kind::Knob, 1, 1}).shown);

    // A knob that differs between two variations starts ticked.
    v.patch->variations.resize(2);
    // Variation 0 and variation 1 now hold 0.25 and 0.75 for knob 1 of module 1, the same knob
    // that started unticked above.
    v.patch->set_param(0, 1, 1, 0.25f);
    v.patch->set_param(1, 1, 1, 0.75f);
    // The ticks are worked out when making starts, so it has to start again to see the variations.
    v.start_making(std::vector<std::uint32_t>{1});
    EXPECT_TRUE(item({Endpoint::Kind::Knob, 1, 1}).shown);
    EXPECT_FALSE(item({Endpoint::Kind::Knob, 1, 1}).note);
}

// The card as drawn: every tick box labelled at 10.5 in `secondary`, and a
// problem longer than the card broken into lines inside it, a long word too.
TEST_F(CanvasFrame, MakeCardTextsAsDrawn) {
    v.start_making(std::vector<std::uint32_t>{1, 2});
    ASSERT_TRUE(v.making);
    // No canvas frame has run in this test, so the body that the card is placed in is set by hand.
    v.body = {{0, 0}, {1000, 600}};
    const gui::Rect shown{{1000 - popup_inset - make_card_width, popup_inset},
                          {1000 - popup_inset, 600 - popup_inset}};
    std::vector<Action> actions;
    // Draws the card on a new snapshot and keeps the last of three passes, which gives the layout
    // time to settle. It reads the view at each call, so the problem text set further down appears
    // in the second measurement.
    const auto draw = [&] {
        kelvane_ui::snapshot::Snapshot snap(1000, 600, 1);
        kelvane_ui::theme::install(snap.context());
        kelvane_ui::snapshot::Picture p;
        for (int pass = 0; pass < 3; ++pass)
            p = snap.run({}, [&](gui::Ui& ui) { v.make_card(ui, 0, actions); });
        return p;
    };
    const role_ink::Ink secondary = role_ink::of(kelvane_ui::theme::Role::secondary, draw);
    const auto rows = secondary.bands(shown);
    ASSERT_GE(rows.size(), 4u);
    // The snapshot has one pixel a point, so a single line at 10.5 stays within 12 pixels. A label
    // that wrapped or was set larger would give a taller band.
    for (const auto& [top, bottom] : rows)
        EXPECT_LE(bottom - top, 12) << "a tick label " << bottom - top << " pixels high";

    v.making->problem = "Two of its inputs are named Frequency-modulation-of-the-oscillator-in-"
                        "the-voice-area. Give each a name of its own.";
    const role_ink::Ink error = role_ink::of(kelvane_ui::theme::Role::error, draw);
    const auto problem = error.bounds(shown);
    ASSERT_TRUE(problem);
    // The long hyphenated word would run past the edge if lines broke only at spaces; the text has
    // to end at least 8 points inside the card.
    EXPECT_LE(problem->right(), shown.right() - 8);
    EXPECT_GE(error.bands(shown).size(), 3u);
}

// "Module" is in the patch and "Module 2" in the modules folder. The first
// making of a session used to name it before the folder was ever read.
TEST_F(CanvasFrame, DefaultNameSkipsTakenOnes) {
    rovivev::composite::CompositeDef module =
        v.patch->define_named("Module", "custom", std::vector<std::uint32_t>{2}, {}, 0);
    v.patch->composites.push_back(module);
    rovivev::composite::CompositeDef second = module;
    second.name = "Module 2";
    write("Module 2.json", second.to_json());
    // A file that can't be read as a module must not stop the rest of the folder from being
    // listed.
    write("broken.json", "not JSON");
    struct Case {
        const char* what;
        bool read_before;
    };
    for (const Case c : {Case{"folder never read", false}, Case{"folder read by a frame", true}}) {
        SCOPED_TRACE(c.what);
        // Both are reset for each case, as the case before may have left the folder's list in the
        // view and hidden a missing read.
        v.folder.clear();
        v.folder_read.reset();
        if (c.read_before) {
            v.folder = read_library();
            v.folder_read = 0.0;
        }
        v.start_making(std::vector<std::uint32_t>{1});
        ASSERT_TRUE(v.making);
        EXPECT_EQ(v.making->name, "Module 3");
    }
}

TEST_F(CanvasFrame, MakeStepProblemsAndResults) {
    // The file holds no module definition and its name is in lower case, yet it still takes the
    // name Bass.
    write("bass.json", "{}");
    struct Case {
        const char* name;
        bool save;
        // Spaces around the typed name are dropped before the checks, so three spaces count as
        // empty and " Lead " is saved as Lead. The typed name counts only when the module is to be
        // saved; otherwise the definition is called Group.
        std::string typed;
        std::optional<std::string> problem;
        std::optional<std::string> def_name;
    };
    const std::vector<Case> cases = {
        {"empty", true, "   ", "Give it a name.", {}},
        {"slash", true, "A/B", "A name can't have / \\ : * ? \" < > | in it.", {}},
        {"tab", true, "A\tB", "A name can't have / \\ : * ? \" < > | in it.", {}},
        {"file in another case",
         true,
         "  Bass ",
         "Your modules folder has a module named Bass already.",
         {}},
        {"saved", true, " Lead ", {}, "Lead"},
        {"not saved", false, "ignored", {}, "Group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is read again for each case so that the list matches the disk, where the
        // saved case adds a file.
        v.folder = read_library(dir / "modules");
        v.start_making(std::vector<std::uint32_t>{1, 2});
        ASSERT_TRUE(v.making);
        v.making->save_module = c.save;
        v.making->name = c.typed;
        std::vector<Action> actions;
        // With a problem the card stays open, the problem is set and no action is queued.
        // Otherwise making ends and one action carries the definition. The patch itself isn't
        // changed here, so modules 1 and 2 are there for the next case.
        v.finish_making(0, actions);
        if (c.problem) {
            ASSERT_TRUE(v.making);
            EXPECT_EQ(v.making->problem, c.problem);
            EXPECT_TRUE(actions.empty());
            continue;
        }
        EXPECT_FALSE(v.making);
        ASSERT_EQ(actions.size(), 1u);
        const auto& made = std::get<Action::MakeModule>(actions[0].kind);
        EXPECT_EQ(made.definition.name, *c.def_name);
        EXPECT_EQ(fs::exists(dir / "modules" / (*c.def_name + ".json")), c.save);
    }
    // "Group" taken in the patch: Group 2.
    v.patch->composites.push_back(
        v.patch->define_named("Group", "custom", std::vector<std::uint32_t>{2}, {}, 0));
    // Saving is left as start_making sets it, which is off: the name comes from Group and not from
    // the card's default name.
    v.start_making(std::vector<std::uint32_t>{1});
    std::vector<Action> actions;
    v.finish_making(0, actions);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<Action::MakeModule>(actions[0].kind).definition.name, "Group 2");
}

TEST_F(CanvasFrame, MakeStepNeverReplacesAFile) {
    // The file appears after the folder list was read.
    v.folder = {};
    v.start_making(std::vector<std::uint32_t>{1});
    v.making->save_module = true;
    v.making->name = "Late";
    // The list in the view is empty and the file appears only now, so just a check against the
    // disk at the time of writing can find it.
    write("Late.json", "kept");
    std::vector<Action> actions;
    v.finish_making(0, actions);
    ASSERT_TRUE(v.making);
    EXPECT_EQ(v.making->problem, "Your modules folder has a module named Late already.");
    std::ifstream in(dir / "modules" / "Late.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "kept");
}

TEST_F(CanvasFrame, UnwritableFolderStillMakes) {
    // A file where the modules folder should be.
    fs::remove_all(dir / "modules");
    // With a plain file under this name, the folder can neither be made nor written to.
    std::ofstream(dir / "modules") << "x";
    v.start_making(std::vector<std::uint32_t>{1});
    v.making->save_module = true;
    v.making->name = "Lead";
    std::vector<Action> actions;
    v.finish_making(0, actions);
    // A failed save costs only the copy on disk: the module is still made in the patch, and the
    // status tells why it wasn't kept.
    EXPECT_EQ(actions.size(), 1u);
    ASSERT_TRUE(v.status);
    EXPECT_TRUE(v.status->text.starts_with("Made, but not kept in your modules folder: "));
}

TEST_F(CanvasFrame, TwoOutputsNamedAlike) {
    v.start_making(std::vector<std::uint32_t>{1, 3});
    for (std::size_t i = 0; i < v.making->items.size(); ++i)
        if (v.making->items[i].key.kind == Endpoint::Kind::Output) {
            // Both the tick and the label are set, so the two modules' outputs meet under one name
            // among the shown items.
            v.making->items[i].shown = true;
            v.making->labels[i] = "Out";
        }
    std::vector<Action> actions;
    v.finish_making(0, actions);
    ASSERT_TRUE(v.making);
    EXPECT_EQ(v.making->problem, "Two of its outputs are named Out. Give each a name of its own.");
}

// A module made in another patch lies in the modules folder: the browser
// offers it, and adds where the canvas works now, not where it was opened.
TEST_F(CanvasFrame, TheBrowserOffersTheModulesFolderAndAddsInTheCurrentArea) {
    rovivev::composite::CompositeDef made =
        v.patch->define_named("Zqxmade", "custom", std::vector<std::uint32_t>{2}, {}, 0);
    write("Zqxmade.json", made.to_json());
    // One default spot for each area, voice first. The FX spot at 34, 5 differs from the voice
    // spot at 17, 3, so the place in the action shows which one was used.
    v.canvas_state.default_spot = {Cell{17, 3}, Cell{34, 5}};
    v.browser_panel.spot = {Area::voice, Cell{17, 3}}; // as the voice area's menu opened it
    v.current_area = Area::fx;
    std::vector<Action> actions;
    const gui::Rect rect{{800, 0}, {1200, 700}};
    auto frame = [&](std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            v.browser(ui, rect, actions);
            v.browser_shown = true;
        });
    };
    // Two frames without input come first. The text is then sent without a click, so the browser's
    // search has to be taking keys by itself.
    frame({});
    frame({});
    frame({FrameDriver::text("zqxmade")});
    frame({FrameDriver::key(gui::Key::Enter, true), FrameDriver::key(gui::Key::Enter, false)});
    ASSERT_EQ(actions.size(), 1u);
    const auto* add = std::get_if<Action::AddComposite>(&actions[0].kind);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->definition.name, "Zqxmade");
    EXPECT_EQ(add->area, Area::fx);
    EXPECT_EQ(add->place, (Cell{34, 5}));
}

TEST_F(CanvasFrame, MakeCardTakesThePointerAndCancels) {
    v.start_making(std::vector<std::uint32_t>{1});
    // The body is known only after a frame has laid the canvas out, and the card's rectangle below
    // is measured from it.
    step();
    const float r = v.body.right();
    const gui::Rect card_rect{{r - 336, v.body.top() + 6}, {r - 6, v.body.bottom() - 6}};
    // An area's control under the card: a click on the card never reaches it.
    bool under_clicked = false;
    auto frame = [&](std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            // The probe is placed before the canvas and so lies under the card. Its clicks are
            // gathered over all frames, since a click is reported only in the frame it happens.
            under_clicked |=
                ui.interact(v.body, gui::Id("area-probe"), gui::Sense::click_and_drag()).clicked;
            v.canvas(ui, card, 0, lists);
        });
    };
    frame({});
    frame(FrameDriver::click({card_rect.center().x, card_rect.bottom() - 20}));
    EXPECT_FALSE(under_clicked);
    EXPECT_TRUE(v.making);
    frame(FrameDriver::click({card_rect.right() - 40, card_rect.top() + 17}));
    EXPECT_FALSE(v.making);
    frame({});
    // The same spot as the first click. Now that the card is gone the probe gets it, which shows
    // that the card alone held it back before.
    frame(FrameDriver::click({card_rect.center().x, card_rect.bottom() - 20}));
    EXPECT_TRUE(under_clicked);
}

} // namespace
