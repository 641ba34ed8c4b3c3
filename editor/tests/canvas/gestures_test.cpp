// The voice area's canvas run headless for scripted frames: the drags,
// clicks and menus it turns pointer input into, read back from its actions,
// the view's state, the status and the cursor.

#include "../patch/view_fixture.hpp"
#include "describe_action.hpp"
#include "voice_spots.hpp"

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/params.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace kelplugin::editor::patch;
namespace canvas = kelplugin::editor::canvas;
namespace gui = kelvane_ui::gui;
using kelvane_ui::testing::FrameDriver;
using view_test::Fixture;

namespace {

constexpr gui::Modifiers shift{false, false, true};
constexpr gui::Modifiers ctrl{false, true, false};

using canvas_test::describe;

struct Canvas : ::testing::Test {
    Fixture f;
    FrameDriver d{{800, 800}};
    PatchView v = f.view();
    std::vector<Action> actions;
    std::vector<KnobTurn> edits;
    const gui::Rect voice{{0, 0}, {800, 600}};

    Canvas() { v.area_rects[1] = gui::Rect{{0, 600}, {800, 800}}; }

    void step(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            v.area_canvas(ui, voice, Area::voice, false, false, 0, actions, edits);
        });
    }
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        for (const Action& a : actions)
            out.push_back(describe(a));
        actions.clear();
        return out;
    }

    // The panels as the canvas lays them out, unscrolled at zoom 1.
    std::vector<canvas::PlacedPanel> panels() { return canvas_test::voice_panels(*v.patch); }
    gui::Vec2 jack(std::uint32_t module, bool input, std::uint64_t port) {
        return canvas_test::jack_centre(*v.patch, module, input, port);
    }
    gui::Vec2 title_of(std::uint32_t module) { return canvas_test::title_spot(*v.patch, module); }
    // Press, move past the click distance, then the given moves.
    void drag(gui::Vec2 from, std::vector<gui::Vec2> moves, gui::Modifiers m = {}) {
        step({FrameDriver::move(from, m)});
        step({FrameDriver::press(from, gui::PointerButton::primary, m)});
        for (gui::Vec2 to : moves)
            step({FrameDriver::move(to, m)});
    }
    void click(gui::Vec2 at, gui::PointerButton b = gui::PointerButton::primary,
               gui::Modifiers m = {}) {
        d.modifiers = m;
        step({FrameDriver::move(at)});
        step({FrameDriver::press(at, b, m), FrameDriver::release(at, b, m)});
        d.modifiers = {};
    }
    void release(gui::Vec2 at) { step({FrameDriver::release(at)}); }
    // A press held still past the longest click.
    void hold(gui::Vec2 at) {
        step({FrameDriver::move(at)});
        step({FrameDriver::press(at)});
        for (int i = 0; i < 45; ++i)
            step({});
    }
    const canvas::Drag* dragging() { return v.canvas_state.drag_of(Area::voice); }
};

} // namespace

TEST_F(Canvas, PressOnAWiredInputPullsOrTurns) {
    // SVF1's input In has one cable (amount 1.0).
    const gui::Vec2 in = jack(2, true, 0);
    struct Case {
        const char* what;
        gui::Vec2 offset;
        gui::Modifiers mods;
        bool amount;
    };
    for (const Case& c :
         {Case{"on the disc", {3, 0}, {}, false}, Case{"on the ring", {6, 0}, {}, true},
          Case{"on the disc with Shift", {3, 0}, shift, true}}) {
        SCOPED_TRACE(c.what);
        drag(in + c.offset, {in + c.offset + gui::Vec2{0, 10}}, c.mods);
        ASSERT_NE(dragging(), nullptr);
        EXPECT_EQ(dragging()->get<canvas::Drag::CableAmount>() != nullptr, c.amount);
        EXPECT_EQ(dragging()->get<canvas::Drag::NewCable>() != nullptr, !c.amount);
        release(in + c.offset + gui::Vec2{0, 10});
        EXPECT_EQ(dragging(), nullptr);
        actions.clear();
    }
}

TEST_F(Canvas, AmountDragRates) {
    const gui::Vec2 ring = jack(2, true, 0) + gui::Vec2{6, 0};
    drag(ring, {ring - gui::Vec2{0, 50}});
    EXPECT_EQ(taken(), std::vector<std::string>{"SharedAmount 0 1.5"});
    // Shift pressed after a start without it: the same 50 pixels at 600 a unit.
    step({FrameDriver::held(shift)});
    EXPECT_EQ(taken(), std::vector<std::string>{"SharedAmount 0 1.08"});
    step({FrameDriver::held({})});
    EXPECT_EQ(taken(), std::vector<std::string>{"SharedAmount 0 1.5"});
    step({FrameDriver::move(ring - gui::Vec2{0, 1000})});
    EXPECT_EQ(taken(), std::vector<std::string>{"SharedAmount 0 4"});
    step({FrameDriver::move(ring + gui::Vec2{0, 37})});
    EXPECT_EQ(taken(), std::vector<std::string>{"SharedAmount 0 0.63"});
    step({FrameDriver::move(ring + gui::Vec2{0, 1000})});
    release(ring + gui::Vec2{0, 1000});
    EXPECT_EQ(taken(), (std::vector<std::string>{"SharedAmount 0 -4", "SharedAmount 0 -4 final"}));
}

TEST_F(Canvas, AmountDragEndingWhereItBeganLeavesNoEdit) {
    const gui::Vec2 ring = jack(2, true, 0) + gui::Vec2{6, 0};
    drag(ring, {ring - gui::Vec2{0, 20}, ring});
    release(ring);
    EXPECT_EQ(taken(), (std::vector<std::string>{"SharedAmount 0 1.2", "SharedAmount 0 1"}));
}

TEST_F(Canvas, ANewCableFromAnOutputToAnInput) {
    // LFO1 Out (control) onto SVF1's Pitch input, which has no cable.
    const gui::Vec2 out = jack(3, false, 0);
    const gui::Vec2 pitch = jack(2, true, 1);
    drag(out, {out + gui::Vec2{0, 20}, pitch});
    EXPECT_EQ(d.cursor(), gui::CursorIcon::crosshair);
    release(pitch);
    EXPECT_EQ(taken(), std::vector<std::string>{"Connect 3:0 > 2:1 amount 1 colour 1"});
    // Onto another output: refused with a status.
    const gui::Vec2 vco_out = jack(1, false, 0);
    drag(out, {out + gui::Vec2{0, 20}, vco_out});
    release(vco_out);
    EXPECT_TRUE(taken().empty());
    ASSERT_TRUE(v.status);
    EXPECT_EQ(v.status->text, "Two outputs don't connect.");
}

TEST_F(Canvas, LiftedCableEnd) {
    auto p = panels();
    auto curves = canvas::cable_curves(*v.patch, p, 1.0f);
    ASSERT_FALSE(curves.empty());
    ASSERT_EQ(curves[0].index, 0u);
    const gui::Vec2 on = canvas::curve_at(curves[0].points, 0.5f);
    struct Case {
        const char* what;
        gui::Vec2 to;
        bool escape;
        std::vector<std::string> actions;
        bool status;
    };
    const Case cases[] = {
        {"5 pixels away", on + gui::Vec2{5, 0}, false, {}, false},
        {"30 pixels away", on + gui::Vec2{30, 0}, false, {"RemoveCables 0"}, false},
        {"over the FX area", {400, 700}, false, {}, true},
        {"after Escape", on + gui::Vec2{30, 0}, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v.status.reset();
        // Past the click distance first, so the drag starts.
        drag(on, {on + gui::Vec2{0, 8}, c.to});
        ASSERT_NE(dragging(), nullptr);
        ASSERT_NE(dragging()->get<canvas::Drag::MoveEnd>(), nullptr);
        if (c.escape)
            step({FrameDriver::key(gui::Key::Escape)});
        release(c.to);
        EXPECT_EQ(taken(), c.actions);
        EXPECT_EQ(v.status.has_value(), c.status);
        if (c.status) {
            EXPECT_EQ(v.status->text, "The voice and FX areas don't connect.");
        }
    }
}

TEST_F(Canvas, ModuleDragsMoveOneOrTheGroup) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> selection;
        std::uint32_t dragged;
        std::string action;
    };
    const Case cases[] = {
        {"alone", {}, 3, "Move 3"},
        {"the one selected", {3}, 3, "Move 3"},
        {"outside a selection of three", {1, 2, 4}, 3, "Move 3"},
        {"with its group", {3, 4}, 3, "MoveGroup 3 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v.selection = c.selection;
        const gui::Vec2 at = title_of(c.dragged);
        drag(at, {at + gui::Vec2{0, 20}, at + gui::Vec2{0, 45}});
        EXPECT_EQ(d.cursor(), gui::CursorIcon::grabbing);
        release(at + gui::Vec2{0, 45});
        EXPECT_EQ(taken(), std::vector<std::string>{c.action});
    }
}

TEST_F(Canvas, ClicksSelect) {
    click(title_of(3));
    EXPECT_EQ(v.selection, std::vector<std::uint32_t>{3});
    EXPECT_EQ(v.focused, 3u);
    click(title_of(4), gui::PointerButton::primary, ctrl);
    EXPECT_EQ(v.selection, (std::vector<std::uint32_t>{3, 4}));
    // Ctrl-clicking a selected module drops it but focuses it.
    click(title_of(3), gui::PointerButton::primary, ctrl);
    EXPECT_EQ(v.selection, std::vector<std::uint32_t>{4});
    EXPECT_EQ(v.focused, 3u);
    click({700, 500});
    EXPECT_TRUE(v.selection.empty());
    EXPECT_EQ(v.focused, std::nullopt);
}

TEST_F(Canvas, HeldPressStartsALasso) {
    const gui::Vec2 empty{780, 580};
    hold(empty);
    ASSERT_NE(dragging(), nullptr);
    EXPECT_NE(dragging()->get<canvas::Drag::Lasso>(), nullptr);
    step({FrameDriver::move({5, 5})});
    release({5, 5});
    EXPECT_EQ(v.selection, (std::vector<std::uint32_t>{1, 3, 4, 2}));
    EXPECT_EQ(v.focused, 1u);
    // A quick drag on an empty place pans instead.
    drag(empty, {empty - gui::Vec2{0, 20}});
    ASSERT_NE(dragging(), nullptr);
    EXPECT_NE(dragging()->get<canvas::Drag::Pan>(), nullptr);
    release(empty - gui::Vec2{0, 20});
}

// A press is held by the window system's times, not by the frames': held
// still 0.8 s and then dragged over modules it pulls a lasso, dragged 0.1 s
// after it went down it pans, however late the frames take the events (the
// program stopped meanwhile, its frame clock jumping) and however they fall
// between them.
TEST_F(Canvas, AHeldPressIsTimedByTheWindowSystem) {
    const gui::Vec2 empty{780, 580};
    struct Case {
        const char* what;
        double held; // seconds between the press and the first move
        double frame_time;
        bool lasso;
    };
    const Case cases[] = {
        {"held, frames at their pace", 0.8, 1.0 / 60, true},
        {"held, each frame a second late", 0.8, 1.0, true},
        {"quick, frames at their pace", 0.1, 1.0 / 60, false},
        {"quick, each frame a second late", 0.1, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto at = [](gui::Event e, double t) {
            if (auto* m = std::get_if<gui::event::PointerMoved>(&e))
                m->time = t;
            if (auto* b = std::get_if<gui::event::PointerButtonEvent>(&e))
                b->time = t;
            return e;
        };
        int failures = 0;
        for (const std::vector<bool>& cuts : kelvane_ui::testing::every_cut(4)) {
            v.selection.clear();
            v.focused.reset();
            v.scroll[0] = {0, 0};
            actions.clear();
            d.frame_time = 1.0 / 60;
            step({FrameDriver::move(empty)});
            step({});
            // Stamped as they happened, up to the frame that takes the first.
            const double pressed = d.time - c.held - 0.1;
            const double moved = pressed + c.held;
            const std::vector<gui::Event> batch{
                at(FrameDriver::press(empty), pressed),
                at(FrameDriver::move({400, 300}), moved),
                at(FrameDriver::move({5, 5}), moved + 0.05),
                at(FrameDriver::release({5, 5}), moved + 0.1),
            };
            d.frame_time = c.frame_time;
            bool panned = false;
            d.feed(batch, cuts, [&](gui::Context& ctx) {
                gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
                v.area_canvas(ui, voice, Area::voice, false, false, 0, actions, edits);
                panned = panned || (dragging() && dragging()->get<canvas::Drag::Pan>());
            });
            const bool lasso = v.selection == std::vector<std::uint32_t>{1, 3, 4, 2} && !panned;
            const bool pan = v.selection.empty() && panned;
            if (!(c.lasso ? lasso : pan) && ++failures <= 3) {
                std::string frames;
                for (bool cut : cuts)
                    frames += cut ? "|" : ",";
                ADD_FAILURE() << (lasso ? "a lasso"
                                  : pan ? "a pan"
                                        : "neither")
                              << " with frames cut " << frames;
            }
        }
        EXPECT_EQ(failures, 0);
        d.frame_time = 1.0 / 60;
    }
}

// Shift held as a drag on an empty place starts pulls a lasso, however the
// frames fall between the drag's events and wherever in them Shift goes up
// (the events handed on at once by a program stopped mid-drag); Shift
// pressed only once the drag has started leaves it a pan.
TEST_F(Canvas, ShiftAsTheDragStartsPullsALassoHoweverTheFramesFall) {
    using F = FrameDriver;
    const gui::Vec2 empty{780, 580};
    const gui::Vec2 mid{400, 300};
    const gui::Vec2 end{5, 5};
    constexpr gui::Modifiers none{};
    constexpr auto primary = gui::PointerButton::primary;
    struct Case {
        const char* what;
        std::vector<gui::Event> batch;
        bool lasso;
    };
    const Case cases[] = {
        {"Shift let go before the release",
         {F::held(shift), F::press(empty, primary, shift), F::move(mid, shift), F::move(end, shift),
          F::held(none), F::release(end)},
         true},
        {"Shift let go before the last move",
         {F::held(shift), F::press(empty, primary, shift), F::move(mid, shift), F::held(none),
          F::move(end), F::release(end)},
         true},
        {"Shift pressed once the drag has started",
         {F::press(empty), F::move(mid), F::held(shift), F::move(end, shift),
          F::release(end, primary, shift), F::held(none)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int failures = 0;
        for (const std::vector<bool>& cuts : kelvane_ui::testing::every_cut(c.batch.size())) {
            v.selection.clear();
            v.focused.reset();
            v.scroll[0] = {0, 0};
            step({F::move(empty)});
            step({});
            bool panned = false;
            d.feed(c.batch, cuts, [&](gui::Context& ctx) {
                gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
                v.area_canvas(ui, voice, Area::voice, false, false, 0, actions, edits);
                panned = panned || (dragging() && dragging()->get<canvas::Drag::Pan>());
            });
            step({});
            const bool lasso = v.selection == std::vector<std::uint32_t>{1, 3, 4, 2} && !panned;
            const bool pan = v.selection.empty() && panned;
            if (!(c.lasso ? lasso : pan) && ++failures <= 3)
                ADD_FAILURE() << (lasso ? "a lasso"
                                  : pan ? "a pan"
                                        : "neither")
                              << " with frames " << kelvane_ui::testing::shown_cut(c.batch, cuts);
        }
        EXPECT_EQ(failures, 0);
    }
}

TEST_F(Canvas, SecondaryClickOnAModuleRecordsIt) {
    click(title_of(3), gui::PointerButton::secondary);
    EXPECT_EQ(v.canvas_state.menu_area, Area::voice);
    EXPECT_EQ(v.canvas_state.menu_target, canvas::MenuTarget{canvas::MenuTarget::Module{3}});
}

TEST_F(Canvas, SecondaryClickOnAJackRecordsIt) {
    click(jack(3, false, 0), gui::PointerButton::secondary);
    EXPECT_EQ(v.canvas_state.menu_target, canvas::MenuTarget{(canvas::Jack{0, 3, false})});
}

TEST_F(Canvas, CableMenuRemovesTheCable) {
    auto p = panels();
    const gui::Vec2 on = canvas::curve_at(canvas::cable_curves(*v.patch, p, 1.0f)[0].points, 0.5f);
    click(on, gui::PointerButton::secondary);
    EXPECT_EQ(v.canvas_state.menu_target, canvas::MenuTarget{canvas::MenuTarget::Cable{0}});
    step({});
    click(on + gui::Vec2{30, 14});
    EXPECT_EQ(taken(), std::vector<std::string>{"RemoveCables 0"});
}

// A drag or a menu target of the old patch must not reach the patch adopted
// under it: without the adoption the drag ends in an edit; with it, in none.
TEST_F(Canvas, AdoptingAnotherPatchEndsTheDragAndForgetsGoneModules) {
    kelplugin::KelParams params;
    kelplugin::Shared& shared = *params.shared();
    struct Case {
        const char* what;
        bool adopt;
        std::vector<std::string> at_release;
    };
    const Case cases[] = {
        {"same patch", false, {"SharedAmount 0 1.2", "SharedAmount 0 1.2 final"}},
        {"another patch adopted mid-drag", true, {"SharedAmount 0 1.2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v.canvas_state.menu_target = canvas::MenuTarget{canvas::MenuTarget::Module{4}};
        v.canvas_state.expanded = 4;
        const gui::Vec2 ring = jack(2, true, 0) + gui::Vec2{6, 0};
        drag(ring, {ring - gui::Vec2{0, 20}});
        if (c.adopt) {
            // The same modules but 4, and the cables in another order.
            rovivev::patch::Patch other = f.patch();
            other.name = "Other";
            other.remove_module(4);
            std::reverse(other.cables.begin(), other.cables.end());
            shared.publish(kelplugin::PatchInfo{}, other, 0);
            v.follow(shared);
            ASSERT_EQ(v.patch->name, "Other");
            EXPECT_EQ(dragging(), nullptr);
            EXPECT_TRUE(v.canvas_state.menu_target.none());
            EXPECT_EQ(v.canvas_state.expanded, std::nullopt);
        }
        release(ring - gui::Vec2{0, 20});
        EXPECT_EQ(taken(), c.at_release);
    }
    // A module still in the adopted patch keeps its menu.
    v.canvas_state.menu_target = canvas::MenuTarget{canvas::MenuTarget::Module{3}};
    rovivev::patch::Patch again = *v.patch;
    again.name = "Again";
    shared.publish(kelplugin::PatchInfo{}, again, 0);
    v.follow(shared);
    EXPECT_EQ(v.canvas_state.menu_target, canvas::MenuTarget{canvas::MenuTarget::Module{3}});
}

// The FX area lies below the voice area, and a voice module sits below the
// voice area's edge, out of sight. Without the fix the pointer over the FX area
// reached that module's jacks and the lasso caught it.
struct HiddenPanel : Canvas {
    std::uint32_t hidden = 0;
    HiddenPanel() { hidden = v.patch->add_module(f.spec("kel/SVF"), Area::voice, 0, 42, "Low"); }
};

TEST_F(HiddenPanel, DragsOverTheFxAreaReachNothingOutOfSight) {
    const gui::Vec2 in = jack(hidden, true, 0);
    ASSERT_GT(in.y, voice.bottom());
    // A new cable released there is dropped.
    const gui::Vec2 out = jack(3, false, 0);
    drag(out, {out + gui::Vec2{0, 20}, in});
    release(in);
    EXPECT_TRUE(taken().empty());

    // A lifted cable end released there says why it stays.
    auto p = panels();
    const gui::Vec2 on = canvas::curve_at(canvas::cable_curves(*v.patch, p, 1.0f)[0].points, 0.5f);
    drag(on, {on + gui::Vec2{0, 8}, in});
    release(in);
    EXPECT_TRUE(taken().empty());
    ASSERT_TRUE(v.status);
    EXPECT_EQ(v.status->text, "The voice and FX areas don't connect.");

    // A lasso pulled past the area's edge stops there.
    hold({792, 5});
    ASSERT_NE(dragging(), nullptr);
    ASSERT_NE(dragging()->get<canvas::Drag::Lasso>(), nullptr);
    step({FrameDriver::move({5, 790})});
    release({5, 790});
    EXPECT_EQ(std::count(v.selection.begin(), v.selection.end(), hidden), 0);
    EXPECT_FALSE(v.selection.empty());
}

// Each notch of the wheel with Ctrl zooms a step, however the frames fall
// between the notches (a quick flick, a busy or a stopped program, or one a
// frame).
TEST_F(Canvas, EachCtrlWheelNotchZoomsAStepHoweverTheFramesFall) {
    const gui::Event in = FrameDriver::wheel({0, 1}, gui::WheelUnit::line, ctrl);
    const gui::Event out = FrameDriver::wheel({0, -1}, gui::WheelUnit::line, ctrl);
    const float once = canvas::zoom_step(1.0f, true);
    struct Case {
        const char* what;
        std::vector<gui::Event> batch;
        float ends;
    };
    const Case cases[] = {
        {"three notches in", {in, in, in}, canvas::zoom_step(canvas::zoom_step(once, true), true)},
        {"in, in and out", {in, in, out}, canvas::zoom_step(canvas::zoom_step(once, true), false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto zoomed = [&](const std::vector<gui::Event>& events,
                                const std::vector<bool>& cuts) {
            v.zoom = 1.0f;
            v.scroll[0] = {100, 100};
            step({FrameDriver::move({400, 300})});
            step({});
            d.feed(events, cuts, [&](gui::Context& ctx) {
                gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
                v.area_canvas(ui, voice, Area::voice, false, false, 0, actions, edits);
            });
            return v.zoom;
        };
        const auto compared = kelvane_ui::testing::compare_cuts(c.batch, zoomed, 1e-6f);
        EXPECT_NEAR(compared.paced, c.ends, 1e-6f);
        EXPECT_TRUE(compared.differ.empty())
            << compared.differ.size() << " cuts end elsewhere than " << compared.paced << ", as "
            << compared.differ.front();
    }
}

// Ctrl zooms with an upright wheel turn; a sideways-only turn with Ctrl used
// to do nothing and scrolls sideways now.
TEST_F(Canvas, CtrlWheelZoomsUprightAndScrollsSideways) {
    // Far right and down, so there is room to scroll both ways.
    v.patch->add_module(f.spec("kel/VCO"), Area::voice, 17 * 8, 60, "Far");
    struct Case {
        const char* what;
        gui::Vec2 turn;
        bool zooms;
        bool scrolls_x;
    };
    const Case cases[] = {
        {"Ctrl, sideways only", {-30, 0}, false, true},
        {"Ctrl, upright", {0, 1}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v.zoom = 1.0f;
        v.scroll[0] = {100, 100};
        step({FrameDriver::move({400, 300})});
        step({gui::event::Wheel{c.turn, gui::WheelUnit::point, ctrl}});
        EXPECT_EQ(v.zoom != 1.0f, c.zooms);
        EXPECT_EQ(v.scroll[0].x > 100.0f && !c.zooms, c.scrolls_x);
    }
}
