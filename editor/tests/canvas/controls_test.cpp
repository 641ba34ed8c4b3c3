// The controls on the canvas's panels, driven headless: the knob turns and
// actions that clicks on step and mode buttons, own-panel selectors and
// buttons make; the title's delete button, swap list and rename field; and
// the arrange editor's drags and buttons.

#include "../../src/canvas/controls_pass.hpp"
#include "../../src/canvas/steps.hpp"
#include "../patch/view_fixture.hpp"
#include "describe_action.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/params.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace kelplugin::editor::patch;
namespace canvas = kelplugin::editor::canvas;
namespace gui = kelvane_ui::gui;
using kelvane_ui::testing::FrameDriver;
using rovivev::spec::Scaling;
using view_test::Fixture;

namespace {

// Shift is the third flag. In these tests it makes a click step backwards, or lets a dragged box
// move by whole units.
constexpr gui::Modifiers shift{false, false, true};

constexpr std::string_view off_on[] = {"Off", "On"};

using canvas_test::describe;

// The voice area over the whole driver screen, unscrolled at zoom 1.
struct OnCanvas : ::testing::Test {
    // The fixture is declared ahead of the view because the view is made from it, and members are
    // built in order of declaration.
    Fixture f;
    FrameDriver d{{800, 800}};
    PatchView v = f.view();
    // Actions and knob turns pile up over frames until a test collects them, so a check covers
    // everything since the last collection.
    std::vector<Action> actions;
    std::vector<KnobTurn> edits;
    gui::Rect voice{{0, 0}, {800, 800}};

    // The layer's window takes the pointer from its second frame on.
    OnCanvas() { step({}); }

    // Runs one frame of the whole voice area with the given input. The other helpers go through
    // this, so what they find on screen is what the canvas itself drew.
    void step(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            // While a composite is being arranged, the layout under edit is written into the patch
            // before the canvas runs. Without this the panel would keep its old shape and the
            // helpers that look up its boxes would miss the drag's result.
            if (v.arranging)
                v.patch->set_composite_panel(v.arranging->kind, v.arranging->layout);
            v.area_canvas(ui, voice, rovivev::patch::Area::voice, false, false, 0, actions, edits);
        });
    }
    // The pointer arrives in a frame of its own, then press and release come together in the next.
    // The modifiers go on the driver as well as on the events, and are cleared afterwards so that
    // they don't leak into later frames.
    void click(gui::Vec2 at, gui::Modifiers m = {}) {
        d.modifiers = m;
        step({FrameDriver::move(at)});
        step({FrameDriver::press(at, gui::PointerButton::primary, m),
              FrameDriver::release(at, gui::PointerButton::primary, m)});
        d.modifiers = {};
    }
    // Empties the list, so two calls in a row give the actions and then nothing. The texts make a
    // failed comparison readable.
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        for (const Action& a : actions)
            out.push_back(describe(a));
        actions.clear();
        return out;
    }
    std::vector<KnobTurn> turns() { return std::exchange(edits, {}); }
    // Works out the panel's place again from the patch as it is now, with the canvas at zoom 1 and
    // its content 10 units in from the corner. The module has to exist in the voice area, since
    // the result is dereferenced unchecked. The module pointer in the copy goes stale once the
    // patch's modules move.
    canvas::PlacedPanel panel(std::uint32_t module) {
        auto p = canvas::placed_panels(*v.patch, layout(*v.patch, rovivev::patch::Area::voice),
                                       voice.min + gui::Vec2{10, 10}, 1.0f);
        return *canvas::panel_of(p, module);
    }
    // Where a planned panel's control k has its button line, or its knob.
    gui::Vec2 control(std::uint32_t module, std::size_t k) {
        const canvas::PlacedPanel p = panel(module);
        const Cells& cells = p.ports.plan->cells;
        const Rect cell = canvas::control_cell(cells, k);
        // The point lies 19 units below the cell's top when the cells form one row, and 11.5 units
        // below it otherwise.
        const float y = cell.top + (cells.one_row ? 11.5f : 4.0f) + 7.5f;
        return p.rect.min + gui::Vec2{(cell.left + cell.right) / 2.0f, y};
    }
    // The title as the panel painting draws it.
    gui::Rect title(std::uint32_t module) {
        const canvas::PlacedPanel p = panel(module);
        gui::Vec2 size;
        // Text can only be measured inside a frame, so this runs one that draws nothing. Asking
        // for the title therefore costs a frame without the canvas.
        d.step({}, [&](gui::Context& ctx) {
            size = ctx.text_size(canvas::title(*p.module), gui::FontId::proportional(10.0f));
        });
        const gui::Vec2 at = p.rect.min + gui::Vec2{6.0f, 2.5f};
        return {at, at + size};
    }
};

} // namespace

TEST(StepArithmetic, PositionsLabelsAndWrapping) {
    using fixtures::knob;
    rovivev::spec::ParamSpec labelled = knob("L", 0, 1, 0, Scaling::stepped);
    labelled.choices = off_on;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Range {
        float min, max;
        std::size_t n;
    };
    // The count is the range rounded to whole steps, plus one: -2 to 2 gives 5, 0 to 0.4 rounds
    // down to one position and 0 to 0.5 rounds up to two. A range that runs backwards or ends in
    // NaN still has one position, so no caller meets a count of 0 from here.
    for (const Range& r : {Range{0, 3, 4}, Range{-2, 2, 5}, Range{0, 0.4f, 1}, Range{0, 0.5f, 2},
                           Range{2, 1, 1}, Range{0, nan, 1}})
        EXPECT_EQ(canvas::positions(knob("", r.min, r.max, r.min)), r.n) << r.min << ".." << r.max;

    const rovivev::spec::ParamSpec three = knob("T", 0, 2, 0, Scaling::stepped);
    // Values are rounded to the nearest position and held within the count: -4 gives 0, 1.6 gives
    // 2 and 9 stays at 2. NaN falls to the first position.
    EXPECT_EQ(canvas::position(three, -4.0f, 3), 0u);
    EXPECT_EQ(canvas::position(three, 1.6f, 3), 2u);
    EXPECT_EQ(canvas::position(three, 9.0f, 3), 2u);
    EXPECT_EQ(canvas::position(three, nan, 3), 0u);
    EXPECT_EQ(canvas::position_label(labelled, 1), "On");
    EXPECT_EQ(canvas::position_label(three, 1), "2");
    // Position 1 would be the value 1, which lies beyond this knob's maximum, so the maximum comes
    // back.
    EXPECT_EQ(canvas::position_value(knob("", 0, 0.4f, 0), 1), 0.4f);

    // Stepping wraps at both ends: from 2 of 3 forward to 0, and from 0 back to 2.
    struct Step {
        std::size_t i, count;
        bool back;
        std::size_t to;
    };
    // A count of 0 counts as one position: a click stays on position 0.
    for (const Step& s :
         {Step{0, 3, false, 1}, Step{2, 3, false, 0}, Step{0, 3, true, 2}, Step{0, 1, false, 0},
          Step{0, 1, true, 0}, Step{0, 0, false, 0}, Step{0, 0, true, 0}})
        EXPECT_EQ(canvas::stepped(s.i, s.count, s.back), s.to)
            << s.i << " of " << s.count << (s.back ? " back" : "");

    // Two positions with labels show the label unlit; without, a dot lit on
    // the second; any other count shows the number.
    const rovivev::spec::ParamSpec dot = knob("D", 0, 1, 0, Scaling::stepped);
    // The flag is the lit dot. A labelled pair leaves it off even on its second position, as the
    // text already tells the two apart.
    EXPECT_EQ(canvas::step_face(labelled, 0, 2), (canvas::StepFace{"Off", false}));
    EXPECT_EQ(canvas::step_face(labelled, 1, 2), (canvas::StepFace{"On", false}));
    EXPECT_EQ(canvas::step_face(dot, 0, 2), (canvas::StepFace{"", false}));
    EXPECT_EQ(canvas::step_face(dot, 1, 2), (canvas::StepFace{"", true}));
    EXPECT_EQ(canvas::step_face(three, 1, 3), (canvas::StepFace{"2", false}));

    // A mode the module holds no value for shows the spec's default.
    const rovivev::spec::ModeSpec shape = fixtures::mode("Shape", 3, 1);
    // The module holds the value 2, which is valid for three choices. With two choices it is out
    // of range, and the default of 1 is shown instead.
    const std::uint8_t held[] = {2};
    EXPECT_EQ(canvas::mode_value({}, shape, 0, 3), 1u);
    EXPECT_EQ(canvas::mode_value(held, shape, 0, 3), 2u);
    EXPECT_EQ(canvas::mode_value(held, shape, 0, 2), 1u);
}

namespace {

// A script module whose panel has step buttons, a knob and a mode.
struct Planned : OnCanvas {
    // The spec is registered while the members are being built. That works because the base class,
    // and with it the spec store in the fixture, is complete by then.
    const rovivev::spec::Spec& spec = add();
    std::uint32_t id = 0;

    const rovivev::spec::Spec& add() {
        using fixtures::knob;
        rovivev::spec::ParamSpec two = knob("Two", 0, 1, 0, Scaling::stepped);
        two.choices = off_on;
        // The controls are numbered in this order: Two, Dot, Three and Cut, with the mode after
        // the knobs. The tests use those numbers, so a knob added here shifts the mode's.
        return f.standard.specs.add("faust/Steps", {fixtures::port("In")}, {fixtures::port("Out")},
                                    {two, knob("Dot", 0, 1, 1, Scaling::stepped),
                                     knob("Three", 0, 2, 0, Scaling::stepped),
                                     knob("Cut", 0, 1, 0.5f)},
                                    {fixtures::mode("Shape", 3, 1)});
    }
    // Starts from a new patch holding one module, which gets id 1. Its modes are cleared so that
    // the mode button has to fall back on the spec's default, and anything collected earlier is
    // dropped.
    void reset() {
        v.patch = rovivev::patch::Patch();
        id = v.patch->add_module(spec, rovivev::patch::Area::voice, 0, 0, "Steps");
        v.patch->find(id)->modes.clear();
        actions.clear();
        edits.clear();
    }
};

} // namespace

TEST_F(Planned, ClicksOnStepAndModeButtons) {
    reset();
    const std::vector<PanelControl> list = controls(spec);
    ASSERT_EQ(list.size(), 5u);
    ASSERT_EQ(list[0].kind, PanelControl::Steps);
    // Four knobs take the places 0 to 3, so the mode is the fifth control.
    ASSERT_EQ(list[4].kind, PanelControl::Mode);
    struct Case {
        const char* what;
        std::size_t control;
        gui::Modifiers mods;
        std::vector<std::pair<std::uint64_t, float>> turns;
        std::vector<std::string> actions;
    };
    // With two positions a step either way lands on the other one, so Shift makes no difference to
    // the pair. The dot starts on 1 and goes to 0. The mode starts from its default of 1, so a
    // click sets 2 and Shift sets 0; its texts read module, mode, value.
    const Case cases[] = {
        {"labelled pair", 0, {}, {{0, 1.0f}}, {}},
        {"labelled pair with Shift", 0, shift, {{0, 1.0f}}, {}},
        {"dot on its second position", 1, {}, {{1, 0.0f}}, {}},
        {"three positions", 2, {}, {{2, 1.0f}}, {}},
        {"three positions with Shift from the first", 2, shift, {{2, 2.0f}}, {}},
        {"a mode without a value steps on from its default", 4, {}, {}, {"SetMode 1 0 2"}},
        {"a mode with Shift", 4, shift, {}, {"SetMode 1 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the defaults, so the expected values don't depend on the
        // order of the cases.
        reset();
        click(control(id, c.control), c.mods);
        std::vector<KnobTurn> want;
        for (auto [knob, value] : c.turns)
            want.push_back({knob, id, value});
        // The whole list is compared, so a click that turned its knob twice, or turned another one
        // too, fails here.
        EXPECT_EQ(turns(), want);
        EXPECT_EQ(taken(), c.actions);
        // A click on a control is no click on the canvas.
        EXPECT_TRUE(v.selection.empty());
    }
}

TEST_F(Planned, ControlHoverLeavesTheWheelToTheControl) {
    reset();
    const gui::Vec2 on = control(id, 0);
    AreaFrame out;
    // The pointer rests on the control for two frames and the result of the second is the one
    // checked.
    for (int i = 0; i < 2; ++i)
        d.step({FrameDriver::move(on)}, [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            out = v.area_canvas(ui, voice, rovivev::patch::Area::voice, false, false, 0, actions,
                                edits);
        });
    EXPECT_TRUE(out.busy);
    // Far from the panel the canvas must report itself free again, or the wheel would stay with a
    // control the pointer has left.
    d.step({FrameDriver::move({700, 700})}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        out =
            v.area_canvas(ui, voice, rovivev::patch::Area::voice, false, false, 0, actions, edits);
    });
    EXPECT_FALSE(out.busy);
}

namespace {

// One panel drawn by its module, with its control places given here.
struct Own : ::testing::Test {
    // The canvas is left out here: the control pass is called directly on a panel put together by
    // hand, so the places below are known numbers and not the outcome of a layout.
    Fixture f;
    const rovivev::spec::Spec& spec =
        f.standard.specs.add("native/Test/Own", {}, {},
                             {fixtures::knob("Sel", 0, 2, 0), fixtures::knob("Tiny", 0, 0.4f, 0.2f),
                              fixtures::knob("Same", 1, 1, 1), fixtures::knob("Latch", 0, 1, 0),
                              fixtures::knob("Hold", 0, 1, 0)});
    PatchView v;
    std::uint32_t id = 0;
    FrameDriver d{{400, 300}};
    std::vector<Action> actions;
    std::vector<KnobTurn> edits;
    canvas::PlacedPanel panel;

    Own() {
        v.patch = rovivev::patch::Patch();
        id = v.patch->add_module(spec, rovivev::patch::Area::voice, 0, 0, "Own");
        auto own = std::make_shared<kelplugin::editor::own_panels::OwnPanel>();
        using K = kelplugin::editor::own_panels::ControlKind;
        // Each entry is a knob's index, its place on the panel and its kind. The last one names
        // knob 9 while the spec has five, to check that such an entry does nothing.
        own->knobs = {{0, {10, 10, 20, 40}, K::selector},   {1, {30, 10, 40, 20}, K::selector},
                      {2, {50, 10, 60, 20}, K::latching},   {3, {70, 10, 80, 20}, K::latching},
                      {4, {90, 10, 100, 20}, K::momentary}, {9, {110, 10, 120, 20}, K::selector}};
        panel.ports.own = own;
        // This points into the patch's own modules, so no module may be added or removed while the
        // fixture lives.
        panel.module = v.patch->find(id);
        // With the panel at the origin and the scale at 1, a place on the panel is also the place
        // on the screen to click.
        panel.rect = {{0, 0}, {200, 100}};
        // As on the whole canvas, the layer takes the pointer from its second frame on, so one
        // frame is spent here.
        step({});
    }
    void step(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            const gui::InputState& in = ui.input();
            // The members are filled by position: the view, patch and area, the screen rectangle,
            // the origin and the scale, then the input and the two lists the controls write to.
            canvas::Frame frame{v,
                                *v.patch,
                                rovivev::patch::Area::voice,
                                {{0, 0}, {400, 300}},
                                {0, 0},
                                1.0f,
                                in,
                                actions,
                                edits,
                                {},
                                {},
                                {},
                                in.pointer.pos,
                                {},
                                0};
            bool hover = false;
            canvas::PanelControls c{frame, ui, panel, spec, hover};
            canvas::own_controls(c);
        });
        // The patch view writes the turns in after the frame.
        for (const KnobTurn& t : edits)
            v.patch->find(t.module)->params.at(t.knob) = t.value;
    }
    std::vector<KnobTurn> turns() { return std::exchange(edits, {}); }
};

} // namespace

TEST_F(Own, SelectorsAndButtons) {
    struct Case {
        const char* what;
        gui::Vec2 at;
        gui::Modifiers mods;
        std::vector<std::pair<std::uint64_t, float>> turns;
    };
    // The cases build on one another: the selector goes 0, 1, 2, back to 0, and with Shift from 0
    // to 2. Tiny starts at 0.2 but has one position, so a click puts it on its minimum. Same has
    // nowhere to go and makes no turn at all. Reordering the cases would change what they expect.
    const Case cases[] = {
        {"selector", {15, 25}, {}, {{0, 1.0f}}},
        {"selector again", {15, 25}, {}, {{0, 2.0f}}},
        {"selector wraps", {15, 25}, {}, {{0, 0.0f}}},
        {"selector with Shift wraps back", {15, 25}, shift, {{0, 2.0f}}},
        {"a one-cell selector stays at min", {35, 15}, {}, {{1, 0.0f}}},
        {"a latching button with min = max", {55, 15}, {}, {}},
        {"latching on", {75, 15}, {}, {{3, 1.0f}}},
        {"latching off", {75, 15}, {}, {{3, 0.0f}}},
        {"a place beyond the spec", {115, 15}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.modifiers = c.mods;
        step({FrameDriver::move(c.at)});
        step({FrameDriver::press(c.at, gui::PointerButton::primary, c.mods),
              FrameDriver::release(c.at, gui::PointerButton::primary, c.mods)});
        d.modifiers = {};
        std::vector<KnobTurn> want;
        for (auto [knob, value] : c.turns)
            want.push_back({knob, id, value});
        EXPECT_EQ(turns(), want);
    }
}

TEST_F(Own, MomentaryButtonHoldsMaxWhileHeld) {
    const gui::Vec2 at{95, 15};
    step({FrameDriver::move(at)});
    // Press and release are in separate frames, with one frame in between where the button is
    // simply held.
    step({FrameDriver::press(at)});
    step({});
    // Holding must not repeat the turn: two frames with the button down give one entry, the
    // maximum.
    EXPECT_EQ(turns(), (std::vector<KnobTurn>{{4, id, 1.0f}}));
    step({FrameDriver::release(at)});
    // The extra frame shows that letting go also writes its value once.
    step({});
    EXPECT_EQ(turns(), (std::vector<KnobTurn>{{4, id, 0.0f}}));
}

TEST_F(OnCanvas, TitleClickShowsTheDeleteButtonAndDeletes) {
    // SVF1 (module 2) is alone in its group among the fixture kinds.
    const gui::Rect t = title(2);
    // One click on the title does two things: it selects and focuses the module, and it opens what
    // belongs to the title.
    click(t.center());
    EXPECT_EQ(v.selection, std::vector<std::uint32_t>{2});
    EXPECT_EQ(v.focused, 2u);
    const auto rows = canvas::swap_rows(
        canvas::swap_key(*v.patch->spec_of(*v.patch->find(2)), *v.patch->find(2), *compiled()),
        *compiled(), {});
    // With two or more rows a title click opens a swap list, and the steps below would no longer
    // describe what happens. The test then skips itself, since the rows depend on the built-in
    // catalogue.
    if (rows.size() >= 2)
        GTEST_SKIP() << "the built-in catalogue offers swaps for the fixture group";
    EXPECT_EQ(v.canvas_state.expanded, 2u);
    // A click elsewhere hides it again; a second title click toggles it. The
    // title clicks are apart, lest two of them make a double-click.
    click({700, 700});
    EXPECT_EQ(v.canvas_state.expanded, std::nullopt);
    click(t.center());
    EXPECT_EQ(v.canvas_state.expanded, 2u);
    // Moving the clock on by a second keeps this click from pairing with the one before it.
    d.time += 1.0;
    click(t.center());
    EXPECT_EQ(v.canvas_state.expanded, std::nullopt);
    d.time += 1.0;
    click(t.center());
    EXPECT_EQ(v.canvas_state.expanded, 2u);
    const canvas::PlacedPanel p = panel(2);
    // The delete button sits 4 units right of the title, but moves left for a long title so that
    // it starts no further than 13 units from the panel's right side. The click goes 5.5 units
    // into it.
    const float left = std::min(t.max.x + 4.0f, p.rect.max.x - 13.0f);
    click({left + 5.5f, t.center().y});
    // The single entry also shows that none of the earlier title clicks made an action. The module
    // is still in the patch, as the test records the action without applying it.
    EXPECT_EQ(taken(), std::vector<std::string>{"Delete 2"});
    EXPECT_EQ(v.canvas_state.expanded, std::nullopt);
}

TEST_F(OnCanvas, DoubleClickRenames) {
    const gui::Rect t = title(1);
    step({FrameDriver::move(t.center())});
    // Two clicks on the same spot in successive frames, with no time added to the clock, count as
    // a double-click.
    step({FrameDriver::press(t.center()), FrameDriver::release(t.center())});
    step({FrameDriver::press(t.center()), FrameDriver::release(t.center())});
    ASSERT_TRUE(v.canvas_state.rename);
    EXPECT_EQ(v.canvas_state.rename->text, "VCO1");
    EXPECT_EQ(v.canvas_state.rename->module, 1u);
    // The first of the two clicks opens the title's controls on its own, so the double-click has
    // to close them again.
    EXPECT_EQ(v.canvas_state.expanded, std::nullopt);
    // Two idle frames let the field settle, and show that it stays open without input.
    step({});
    step({});
    ASSERT_TRUE(v.canvas_state.rename);
    // The whole name is selected: typing replaces it.
    step({FrameDriver::text("Bass")});
    step({FrameDriver::key(gui::Key::Enter)});
    // One more frame lets the field close and hand over its action before the checks.
    step({});
    EXPECT_EQ(v.canvas_state.rename, std::nullopt);
    EXPECT_EQ(taken(), std::vector<std::string>{"Rename 1 Bass"});
}

// The window's end takes the focus from the rename field: the text in it is
// the new name, typed or not, as when the focus goes elsewhere.
TEST_F(OnCanvas, TheWindowsEndConfirmsARename) {
    // The second case types nothing, so it checks that an unchanged name still gives a rename
    // action.
    const struct {
        const char* what;
        std::vector<gui::Event> typed;
        std::string want;
    } cases[] = {
        {"a name typed", {FrameDriver::text("Bass")}, "Rename 1 Bass"},
        {"the name as it was", {}, "Rename 1 VCO1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rename is put straight into the state, which leaves the double-click out of this
        // test.
        v.canvas_state.rename = canvas::State::Rename{"VCO1", 1, true};
        step({});
        step({});
        step(c.typed);
        ASSERT_TRUE(v.canvas_state.rename);
        // The closing frame draws the same canvas as any other; the rename has to be completed
        // within it, as no later frame would pick it up.
        d.end([&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            v.area_canvas(ui, voice, rovivev::patch::Area::voice, false, false, 0, actions, edits);
        });
        EXPECT_EQ(v.canvas_state.rename, std::nullopt);
        EXPECT_EQ(taken(), std::vector<std::string>{c.want});
    }
}

TEST_F(OnCanvas, RenamingEndsQuietlyOnEscapeOrWhenTheModuleIsGone) {
    v.canvas_state.rename = canvas::State::Rename{"VCO1", 1, true};
    step({});
    step({});
    // Escape drops the text: the field closes and no action is made, unlike when the focus is
    // lost.
    step({FrameDriver::key(gui::Key::Escape)});
    step({});
    EXPECT_EQ(v.canvas_state.rename, std::nullopt);
    EXPECT_TRUE(taken().empty());

    v.canvas_state.rename = canvas::State::Rename{"VCO1", 1, true};
    step({});
    // The module vanishes while its field is open. The next frame has to close the field without
    // renaming anything, since an action would name a module the patch no longer has.
    v.patch->modules.erase(v.patch->modules.begin());
    step({});
    EXPECT_EQ(v.canvas_state.rename, std::nullopt);
    EXPECT_TRUE(taken().empty());
}

namespace {

// Two composite definitions in the patch give every fixture module a swap
// list: their group is "custom", where the definitions are listed.
struct Swaps : OnCanvas {
    // The definitions carry nothing but a name. That is enough to be listed, and two of them give
    // the list more than one row to choose from.
    Swaps() {
        for (const char* name : {"Alpha", "Beta"}) {
            rovivev::composite::CompositeDef def;
            def.name = name;
            v.patch->composites.push_back(def);
        }
    }
    // The list is measured in the frame it opens in, its scroll area takes
    // the rows' size in the next, and the popup fits that in the one after.
    void settle() {
        for (int i = 0; i < 3; ++i)
            step({});
    }
    // The popup's clip rectangle: the one starting at `edge` on the title's
    // left, above it or below it.
    std::optional<gui::Rect> popup(gui::Rect t, bool above) {
        // The popup is recognised by where it is drawn: its left side lies from 1 unit left to 20
        // units right of the title's, it is at least 20 high, and the side facing the title is
        // less than 20 units away, with an overlap of up to 1 allowed. The height rule leaves out
        // small clip rectangles around single items.
        for (const gui::ClippedMesh& m : d.meshes()) {
            const gui::Rect c = m.clip;
            if (c.min.x < t.min.x - 1.0f || c.min.x > t.min.x + 20.0f || c.height() < 20.0f)
                continue;
            if (above ? (c.max.y <= t.min.y + 1.0f && c.max.y > t.min.y - 20.0f)
                      : (c.min.y >= t.max.y - 1.0f && c.min.y < t.max.y + 20.0f))
                return c;
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(Swaps, TitleClickOpensTheListAndARowSwaps) {
    const gui::Rect t = title(1);
    click(t.center());
    EXPECT_EQ(v.canvas_state.expanded, 1u);
    // The list is not at its final size right after the click, so its place is read after the
    // frames it needs.
    settle();
    const std::optional<gui::Rect> list = popup(t, false);
    ASSERT_TRUE(list);
    // A point just inside the list's top left corner falls on a row, whatever the list contains.
    click(list->min + gui::Vec2{12, 6});
    const std::vector<std::string> got = taken();
    ASSERT_EQ(got.size(), 1u);
    // Which row is hit depends on the catalogue, so the check stops at the kind of action and the
    // module it names.
    EXPECT_TRUE(got[0].starts_with("Swap")) << got[0];
    EXPECT_NE(got[0].find(" 1 "), std::string::npos) << got[0];
    // The list closed with the choice, and with it the delete button.
    step({});
    EXPECT_EQ(v.canvas_state.expanded, std::nullopt);
}

TEST_F(Swaps, NearTheScreenBottomTheListOpensAbove) {
    // Row 46 puts the title below 690 on a screen 800 high, too low for the list to fit
    // underneath. The assertion on the next lines guards that premise, should the grid's size
    // change.
    v.patch->find(2)->set_place(0, 46);
    const gui::Rect t = title(2);
    ASSERT_GT(t.min.y, 690.0f);
    click(t.center());
    settle();
    EXPECT_TRUE(popup(t, true));
    // Both directions are checked, so a list drawn across the title or opened twice would fail.
    EXPECT_FALSE(popup(t, false));
}

namespace {

// "composite/Solo" made of the fixture's legacy OscB, being arranged.
struct ArrangeEditor : OnCanvas {
    kel_test::TempDir data;
    // The data folder is redirected for as long as the fixture lives. The variable is declared
    // after the folder, so it is put back before the folder is removed.
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
    kelplugin::KelParams params;
    std::uint32_t solo = 0;

    ArrangeEditor() {
        // A knob and an input of the inner module on the panel: boxes to drag.
        using K = rovivev::composite::Endpoint::Kind;
        const rovivev::composite::Pick shown[] = {{{K::Knob, 4, 0}, "Pitch"},
                                                  {{K::Input, 4, 0}, "In"}};
        rovivev::composite::CompositeDef def =
            v.patch->define_named("Solo", "custom", std::vector<std::uint32_t>{4}, shown, 0);
        // Grouping replaces module 4 by one module of the new composite, whose id the tests use
        // from here on. The result is dereferenced unchecked, so grouping has to succeed.
        solo = *v.patch->group(std::move(def), std::vector<std::uint32_t>{4});
        v.apply(Action::Arrange{solo}, *params.shared(), 1.0);
        // Arranging has begun in the state only; this frame puts its layout into the patch and
        // draws the panel with it.
        step({});
    }
    // The boxes are measured from the panel's corner and not from the screen's, so a test adds the
    // panel's position before it clicks one.
    std::vector<canvas::ArrangeBox> boxes() {
        const canvas::PlacedPanel p = panel(solo);
        return canvas::arrange_boxes(*p.ports.plan, *v.patch->spec_of(*p.module));
    }
    // Five frames: arrive, press, move 8 units down, move to the target, release. The short move
    // in between starts the drag before the pointer jumps, and the target alone decides where the
    // box ends up.
    void drag(gui::Vec2 from, gui::Vec2 to, gui::Modifiers m = {}) {
        step({FrameDriver::move(from, m)});
        step({FrameDriver::press(from, gui::PointerButton::primary, m)});
        step({FrameDriver::move(from + gui::Vec2{0, 8}, m)});
        step({FrameDriver::move(to, m)});
        step({FrameDriver::release(to, gui::PointerButton::primary, m)});
    }
};

} // namespace

TEST_F(ArrangeEditor, BoxesSnapAndStayOnThePanel) {
    ASSERT_TRUE(v.arranging);
    // Room below the boxes, so that only the panel's sides and title strip limit them.
    v.arranging->layout.height = 300.0f;
    step({});
    const std::vector<canvas::ArrangeBox> all = boxes();
    ASSERT_FALSE(all.empty());
    const canvas::ArrangeBox first = all.front();
    ASSERT_EQ(first.what, kelplugin::editor::patch::Arranging::Grab::What::param);
    const gui::Vec2 origin = panel(solo).rect.min;
    // The grab point is 2 units inside the box's corner. The box keeps that offset under the
    // pointer, so it moves by exactly the distance dragged.
    const gui::Vec2 grab = origin + gui::Vec2{first.rect.left + 2.0f, first.rect.top + 2.0f};
    struct Case {
        const char* what;
        gui::Vec2 by;
        gui::Modifiers mods;
        float x, y;
    };
    const float w = first.rect.width();
    // Without Shift the corner snaps to multiples of 5: a side brought to 22 lands on 20, one
    // brought to 23 on 25. The limits are 0 on the left, 17 below the title strip and 255 less the
    // box's width on the right. In the last case the box isn't moved up or down, yet its top is
    // snapped too, and a top snapped to 15 is held at 17.
    const Case cases[] = {
        {"steps of 5",
         {12, 13},
         {},
         std::round((first.rect.left + 12) / 5) * 5,
         std::round((first.rect.top + 13) / 5) * 5},
        {"whole units with Shift",
         {12, 13},
         shift,
         std::round(first.rect.left + 12),
         std::round(first.rect.top + 13)},
        {"beyond the left edge and into the title strip", {-500, -500}, {}, 0, 17},
        {"beyond the right edge",
         {500, 0},
         {},
         255 - w,
         std::max(std::round(first.rect.top / 5) * 5, 17.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drag(grab, grab + c.by, c.mods);
        const auto at = rovivev::composite::Layout::at(v.arranging->layout.params, first.index);
        ASSERT_TRUE(at);
        EXPECT_FLOAT_EQ(at->first, c.x);
        EXPECT_FLOAT_EQ(at->second, c.y);
        // The release has to let go of the box, or the next pointer move would drag it on.
        EXPECT_EQ(v.arranging->grab, std::nullopt);
        // Back where it was for the next case.
        rovivev::composite::Layout::put(v.arranging->layout.params, first.index, first.rect.left,
                                        first.rect.top);
        step({});
    }
}

TEST_F(ArrangeEditor, BottomEdgeStaysBelowTheBoxesAndWithinTheLimit) {
    const canvas::PlacedPanel p = panel(solo);
    // Starts at the title strip's height, which is the limit for a panel without boxes.
    float lowest = 17.0f;
    for (const canvas::ArrangeBox& b : boxes())
        lowest = std::max(lowest, b.rect.bottom);
    // The point is 2 units below the panel, so the edge can be taken from just outside it.
    const gui::Vec2 edge{p.rect.center().x + 30.0f, p.rect.max.y + 2.0f};
    step({FrameDriver::move(edge)});
    step({FrameDriver::move(edge)});
    EXPECT_EQ(d.cursor(), gui::CursorIcon::resize_vertical);
    // The edge goes to the pointer: 2 units below the old edge plus 41 dragged makes 43, and the
    // new height is then rounded to a multiple of 5.
    drag(edge, edge + gui::Vec2{0, 41});
    EXPECT_FLOAT_EQ(v.arranging->layout.height,
                    std::round((p.rect.height() + 43.0f) / 5.0f) * 5.0f);
    // The last drag left the edge within 2.5 units of the pointer because of the rounding, close
    // enough to take it again from there. Dragged up to the panel's top, it stops 2 units below
    // the lowest box, and this limit is not rounded.
    drag(edge + gui::Vec2{0, 41}, {edge.x, p.rect.min.y});
    EXPECT_FLOAT_EQ(v.arranging->layout.height, lowest + 2.0f);
    // The pointer goes far beyond the 800 high screen, so the 1200 comes from the height's own
    // limit and not from the window.
    drag({edge.x, p.rect.min.y + lowest + 2.0f}, {edge.x, 5000.0f});
    EXPECT_FLOAT_EQ(v.arranging->layout.height, 1200.0f);
}

TEST_F(ArrangeEditor, ButtonsSetTheEnding) {
    const canvas::PlacedPanel p = panel(solo);
    using O = kelplugin::editor::patch::Arranging::Outcome;
    // The buttons stand in a row under the panel, 60 units apart; the click goes 28 units into
    // each and 17 below the panel.
    for (auto [x, outcome] :
         {std::pair{0.0f, O::finish}, std::pair{60.0f, O::reset}, std::pair{120.0f, O::cancel}}) {
        // The outcome is set back before each click, as nothing in this fixture acts on it, and a
        // button that did nothing would otherwise leave the last one's value behind.
        v.arranging->outcome = O::arranging;
        click(p.rect.min + gui::Vec2{x + 28.0f, p.rect.height() + 17.0f});
        EXPECT_EQ(v.arranging->outcome, outcome);
    }
}
