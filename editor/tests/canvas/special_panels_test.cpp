// The step sequencer, scope and formula panels: gestures on the sequencer's
// face and in the formula field run headless and read back as knob turns and
// actions; the faces probed on the kit's off-screen snapshot.

#include "canvas/frame.hpp"
#include "canvas/sequencer_cells.hpp"
#include "canvas/special.hpp"

#include "kelplugin/editor/canvas/paint.hpp"
#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kelplugin::editor::canvas;
namespace patch = kelplugin::editor::patch;
namespace theme = kelvane_ui::theme;
using kelvane_ui::testing::FrameDriver;
using patch::Action;
using patch::KnobTurn;
using rovivev::patch::Area;
using rovivev::patch::Patch;
using theme::Role;

namespace {

constexpr std::uint32_t seq = 1;
constexpr std::uint32_t scope_id = 2;
constexpr std::uint32_t expr = 3;
constexpr gui::Modifiers shift{false, false, true};

// A sequencer, a scope and a formula module side by side.
Patch three_panels() {
    Patch p;
    p.add_module(*rovivev::manifest::spec("kel/Seq"), Area::voice, 0, 0, "Seq");
    p.add_module(*rovivev::manifest::spec("kel/Scope"), Area::voice, 17, 0, "Scope");
    p.add_module(*rovivev::manifest::spec("kel/Expr"), Area::voice, 34, 0, "Expr");
    return p;
}

// The voice area's panels with their special editors, as the controls pass
// calls them; the knob turns of each frame are written into the patch after
// it, as the patch view does.
struct Editors : ::testing::Test {
    FrameDriver d{{900, 400}};
    patch::PatchView v;
    std::vector<Action> actions;
    std::vector<KnobTurn> turns;
    const gui::Rect area{{0, 0}, {900, 400}};
    const gui::Vec2 origin{10, 10};
    std::optional<gui::Rect> clip; // the canvas clip, the area when none
    bool canvas_under = false;     // the area takes the pointer under the panels

    Editors() { v.patch = three_panels(); }

    void frame(gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle).child(clip.value_or(area));
        if (canvas_under) {
            gui::Sense sense = gui::Sense::click_and_drag();
            sense.under = true;
            ui.interact(area, gui::Id("patch-canvas"), sense);
        }
        std::vector<KnobTurn> edits;
        Frame f{v,       *v.patch, Area::voice, area, origin, v.zoom, ctx.input(),
                actions, edits,    {},          {},   {},     {},     {}};
        f.layout = patch::layout(*v.patch, Area::voice);
        f.panels = placed_panels(*v.patch, f.layout, origin, v.zoom);
        for (const PlacedPanel& p : f.panels) {
            const rovivev::spec::Spec* spec = v.patch->spec_of(*p.module);
            gui::Ui inside = ui.child(p.rect);
            bool hover = false;
            PanelControls c{f, inside, p, *spec, hover};
            if (spec->kind == "kel/Seq")
                sequencer_editor(c);
            else if (spec->kind == "kel/Expr")
                formula_field(c);
        }
        for (const KnobTurn& t : edits)
            v.patch->set_param(v.shown_variation, t.module, t.knob, t.value);
        turns.insert(turns.end(), edits.begin(), edits.end());
    }
    void step(std::vector<gui::Event> events = {}) {
        d.step(std::move(events), [&](gui::Context& ctx) { frame(ctx); });
    }
    // The window's last frame.
    void end() {
        d.end([&](gui::Context& ctx) { frame(ctx); });
    }
    std::vector<KnobTurn> taken() { return std::exchange(turns, {}); }

    gui::Rect panel(std::uint32_t id) {
        const auto layout = patch::layout(*v.patch, Area::voice);
        return panel_of(placed_panels(*v.patch, layout, origin, v.zoom), id)->rect;
    }
    StepCells cells(std::size_t s) { return step_cells(panel(seq), v.zoom, s); }
    // A click with the modifiers held.
    static std::vector<gui::Event> click(gui::Vec2 p, gui::Modifiers m) {
        return {FrameDriver::press(p, gui::PointerButton::primary, m),
                FrameDriver::release(p, gui::PointerButton::primary, m)};
    }
    void set(std::size_t knob, float value) { v.patch->set_param(0, seq, knob, value); }
};

using Script = std::vector<std::vector<gui::Event>>;

gui::Vec2 at_level(gui::Rect bar, float level) {
    return {bar.center().x, bar.max.y - bar.height() * level};
}

TEST_F(Editors, SequencerGestures) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, float>> before; // knob values set first
        // Each step's events, from the cells the case is given.
        std::function<Script(Editors&)> script;
        bool shift = false;
        std::vector<KnobTurn> want;
    };
    using FD = FrameDriver;
    const gui::Vec2 away{880, 380};
    const std::vector<Case> cases = {
        {"a click on a bar sets that step to its height",
         {},
         [](Editors& e) { return Script{FD::click(at_level(e.cells(2).bar, 0.75f))}; },
         false,
         {{2, seq, 0.75f}}},
        {"a drag off the left above the bar sets the first step to the top",
         {},
         [&](Editors& e) {
             const gui::Rect p = e.panel(seq);
             return Script{{FD::press(at_level(e.cells(1).bar, 0.5f))},
                           {FD::move(at_level(e.cells(0).bar, 0.25f))},
                           {FD::move({p.min.x - 40, p.min.y - 20})},
                           {FD::move({p.min.x - 40, p.min.y - 20})}, // held still: nothing more
                           {FD::release({p.min.x - 40, p.min.y - 20})},
                           {FD::move(away)}};
         },
         false,
         {{1, seq, 0.5f}, {0, seq, 0.25f}, {0, seq, 1.0f}}},
        {"a drag off the right below the bar sets the last step to the bottom",
         {{15, 0.6f}},
         [&](Editors& e) {
             const gui::Rect p = e.panel(seq);
             return Script{{FD::press(at_level(e.cells(14).bar, 0.5f))},
                           {FD::move({p.max.x + 40, p.max.y + 50})},
                           {FD::release({p.max.x + 40, p.max.y + 50})},
                           {FD::move(away)}};
         },
         false,
         {{14, seq, 0.5f}, {15, seq, 0.0f}}},
        {"a stroke sets the steps it crosses along its line",
         {},
         [&](Editors& e) {
             return Script{{FD::press(at_level(e.cells(2).bar, 0.2f))},
                           {FD::move(at_level(e.cells(6).bar, 1.0f))},
                           {FD::move(at_level(e.cells(4).bar, 1.0f))},
                           {FD::release(at_level(e.cells(4).bar, 1.0f))}};
         },
         false,
         {{2, seq, 0.2f},
          {3, seq, 0.4f},
          {4, seq, 0.6f},
          {5, seq, 0.8f},
          {6, seq, 1.0f},
          {5, seq, 1.0f},
          {4, seq, 1.0f}}},
        {"a press on a step that already has the value adds nothing",
         {{9, 0.5f}},
         [](Editors& e) { return Script{FD::click(at_level(e.cells(9).bar, 0.5f))}; },
         false,
         {}},
        {"a gate at 0.5 closes",
         {{step_gate(3), 0.5f}},
         [](Editors& e) { return Script{FD::click(e.cells(3).gate.center())}; },
         false,
         {{step_gate(3), seq, 0.0f}}},
        {"an open gate of the default closes, a closed one opens",
         {{step_gate(5), 0.0f}},
         [](Editors& e) {
             return Script{FD::click(e.cells(4).gate.center()),
                           FD::click(e.cells(5).gate.center())};
         },
         false,
         {{step_gate(4), seq, 0.0f}, {step_gate(5), seq, 1.0f}}},
        {"ratchets step forward and wrap",
         {{step_ratchet(0), 3.0f}, {step_ratchet(1), 1.0f}, {step_ratchet(2), 2.5f}},
         [](Editors& e) {
             return Script{FD::click(e.cells(0).ratchet.center()),
                           FD::click(e.cells(1).ratchet.center()),
                           FD::click(e.cells(2).ratchet.center())};
         },
         false,
         {{step_ratchet(0), seq, 0.0f},
          {step_ratchet(1), seq, 2.0f},
          {step_ratchet(2), seq, 0.0f}}},
        {"with Shift ratchets step back and wrap",
         {{step_ratchet(1), 2.0f}},
         [](Editors& e) {
             return Script{click(e.cells(0).ratchet.center(), shift),
                           click(e.cells(1).ratchet.center(), shift)};
         },
         true,
         {{step_ratchet(0), seq, 3.0f}, {step_ratchet(1), seq, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.patch = three_panels();
        for (const auto& [knob, value] : c.before)
            set(knob, value);
        step({FD::move(away)});
        taken();
        d.modifiers = c.shift ? shift : gui::Modifiers{};
        for (auto& events : c.script(*this))
            step(std::move(events));
        d.modifiers = {};
        EXPECT_EQ(taken(), c.want);
    }
}

// Strokes across the bars, their moves handed on in one batch, set the same
// steps to the same values however the frames fall between them (a brisk
// hand, a busy or a stopped program) as the same moves one a frame: every
// step a stroke crosses takes its line's height there, the step it ends on
// the pointer's own, whatever the stroke's shape.
TEST_F(Editors, AStrokeSetsEveryStepItCrossesHoweverTheFramesFall) {
    using Steps = std::array<std::optional<float>, sequencer_steps>;
    struct Case {
        const char* name;
        // Where the stroke goes down, then each move; let go at the last.
        std::function<std::vector<gui::Vec2>(Editors&)> path;
        std::vector<std::pair<std::size_t, float>> want; // (step, value) when paced
    };
    const auto on = [](Editors& e, std::size_t s, float level) {
        return at_level(e.cells(s).bar, level);
    };
    const std::vector<Case> cases = {
        {"straight up in moves of two steps, then back down over the last ones",
         [&](Editors& e) {
             std::vector<gui::Vec2> p;
             for (std::size_t s : {0, 2, 4, 6, 8, 10, 12, 14, 15})
                 p.push_back(on(e, s, 0.25f + 0.05f * static_cast<float>(s)));
             p.push_back(on(e, 11, 0.5f));
             return p;
         },
         {{0, 0.25f},
          {1, 0.3f},
          {9, 0.7f},
          {10, 0.75f},
          {11, 0.5f},
          {12, 0.625f},
          {14, 0.875f},
          {15, 1.0f}}},
        {"an arc from the middle up to the top and down to the bottom",
         [&](Editors& e) {
             return std::vector<gui::Vec2>{on(e, 0, 0.5f),  on(e, 2, 0.8f), on(e, 4, 0.95f),
                                           on(e, 7, 1.0f),  on(e, 9, 0.9f), on(e, 11, 0.6f),
                                           on(e, 13, 0.3f), on(e, 15, 0.0f)};
         },
         {{0, 0.5f},
          {1, 0.65f},
          {3, 0.875f},
          {5, 0.9666667f},
          {7, 1.0f},
          {8, 0.95f},
          {10, 0.75f},
          {12, 0.45f},
          {14, 0.15f},
          {15, 0.0f}}},
        {"right along the bottom, then back up to the top of the first step",
         [&](Editors& e) {
             return std::vector<gui::Vec2>{on(e, 0, 0.05f),   on(e, 3, 0.05f),   on(e, 6, 0.05f),
                                           on(e, 8, 0.05f),   on(e, 6, 0.2875f), on(e, 4, 0.525f),
                                           on(e, 2, 0.7625f), on(e, 0, 1.0f)};
         },
         {{0, 1.0f}, {1, 0.88125f}, {3, 0.64375f}, {5, 0.40625f}, {7, 0.16875f}, {8, 0.05f}}},
        {"a zig-zag that turns back over the bars twice",
         [&](Editors& e) {
             return std::vector<gui::Vec2>{on(e, 1, 0.1f), on(e, 5, 0.5f), on(e, 9, 0.9f),
                                           on(e, 5, 0.7f), on(e, 3, 0.6f), on(e, 7, 0.2f),
                                           on(e, 12, 0.4f)};
         },
         {{1, 0.1f},
          {2, 0.2f},
          {3, 0.6f},
          {4, 0.5f},
          {5, 0.4f},
          {6, 0.3f},
          {7, 0.2f},
          {8, 0.24f},
          {10, 0.32f},
          {12, 0.4f}}},
        {"leaving the bars off the panel's side, below and above, and coming back",
         [&](Editors& e) {
             const gui::Rect p = e.panel(seq);
             return std::vector<gui::Vec2>{
                 on(e, 1, 0.5f), {p.min.x - 40, on(e, 0, 0.5f).y},
                 on(e, 3, 0.5f), {e.cells(5).bar.center().x, p.max.y + 30},
                 on(e, 7, 0.5f), {p.max.x + 40, p.min.y - 20},
                 on(e, 12, 0.5f)};
         },
         {{0, 0.5f},
          {1, 0.5f},
          {2, 0.5f},
          {3, 0.5f},
          {4, 0.0f},
          {5, 0.0f},
          {6, 0.0f},
          {7, 0.5f},
          {12, 0.5f},
          {15, 1.0f}}},
    };

    const auto swept = [&](const std::vector<gui::Event>& batch, const std::vector<bool>& cuts) {
        v.patch = three_panels();
        d.time += 1; // no double-click with the last stroke's press
        d.feed(batch, cuts, [&](gui::Context& ctx) { frame(ctx); });
        step({FrameDriver::move({880, 380})});
        Steps out{};
        for (std::size_t s = 0; s < sequencer_steps; ++s)
            out[s] = v.patch->param(0, seq, step_level(s));
        return out;
    };
    const auto shown = [](std::optional<float> v) {
        return v ? std::to_string(*v) : std::string("unset");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<gui::Vec2> path = c.path(*this);
        std::vector<gui::Event> batch = {FrameDriver::press(path.front())};
        for (std::size_t i = 1; i < path.size(); ++i)
            batch.push_back(FrameDriver::move(path[i]));
        batch.push_back(FrameDriver::release(path.back()));

        const Steps paced = swept(batch, std::vector<bool>(batch.size() - 1, true));
        for (const auto& [s, value] : c.want)
            EXPECT_NEAR(paced[s].value_or(-1.0f), value, 1e-4f) << "paced, step " << s + 1;
        int differ = 0;
        for (const std::vector<bool>& cuts : kelvane_ui::testing::every_cut(batch.size())) {
            const Steps got = swept(batch, cuts);
            for (std::size_t s = 0; s < sequencer_steps; ++s) {
                const bool same = got[s].has_value() == paced[s].has_value() &&
                                  (!got[s] || std::abs(*got[s] - *paced[s]) <= 1e-5f);
                if (!same && ++differ <= 3)
                    ADD_FAILURE() << "step " << s + 1 << " at " << shown(got[s]) << ", not "
                                  << shown(paced[s]) << ", with frames "
                                  << kelvane_ui::testing::shown_cut(batch, cuts);
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(Editors, BarsTakeThePointerAndOfferTheirValue) {
    step({FrameDriver::move(at_level(cells(7).bar, 0.5f))});
    step();
    EXPECT_EQ(d.cursor(), gui::CursorIcon::resize_vertical);
    step({FrameDriver::move(cells(7).gate.center())});
    EXPECT_EQ(d.cursor(), gui::CursorIcon::pointing_hand);
}

// The formula field: typing, leaving and Escape.
struct Formula : Editors {
    gui::Id id = gui::Id("expr").with(std::uint64_t{expr});

    gui::Vec2 field_end() {
        const gui::Rect p = panel(expr);
        return {p.max.x - 12, p.min.y + 27};
    }
    std::optional<std::string> pending() { return d.ctx().memory().get_temp<std::string>(id); }
    // Whether the last frame drew anything in the colour of errors.
    bool error_shown() {
        const Color32 e = theme::color(Role::error);
        for (const gui::ClippedMesh& m : d.meshes())
            for (const gui::Vertex& vx : m.vertices)
                if (vx.color[0] == e.r && vx.color[1] == e.g && vx.color[2] == e.b &&
                    vx.color[3] > 0)
                    return true;
        return false;
    }
    void type(std::string_view text) {
        step(FrameDriver::click(field_end()));
        step({FrameDriver::key(gui::Key::End), FrameDriver::key(gui::Key::End, false)});
        if (!text.empty())
            step({FrameDriver::text(std::string(text))});
    }
    void erase(int n) {
        for (int i = 0; i < n; ++i)
            step({FrameDriver::key(gui::Key::Backspace),
                  FrameDriver::key(gui::Key::Backspace, false)});
    }
    void press(gui::Key k) { step({FrameDriver::key(k), FrameDriver::key(k, false)}); }
    std::vector<std::string> texts_set() {
        std::vector<std::string> out;
        for (const Action& a : std::exchange(actions, {}))
            if (const auto* t = std::get_if<Action::SetText>(&a.kind)) {
                EXPECT_EQ(t->module, expr);
                out.push_back(t->text);
            }
        return out;
    }
};

TEST_F(Formula, NewModuleShowsTheStarterFormulaWithoutError) {
    step();
    EXPECT_FALSE(v.patch->find(expr)->text);
    EXPECT_FALSE(error_shown());
    EXPECT_FALSE(pending());
}

TEST_F(Formula, TypingShowsTheErrorAtOnceAndEnterHandsTheTextOver) {
    step();
    type(" +");
    EXPECT_EQ(pending(), "x1 * k1 +");
    EXPECT_TRUE(error_shown());
    EXPECT_TRUE(texts_set().empty()); // the module keeps its formula meanwhile
    press(gui::Key::Enter);
    EXPECT_EQ(texts_set(), std::vector<std::string>{"x1 * k1 +"});
    EXPECT_FALSE(pending());
}

TEST_F(Formula, LeavingTheField) {
    struct Case {
        const char* name;
        std::optional<std::string> text; // the module's
        std::function<void(Formula&)> edit;
        std::optional<std::string> typed; // the pending text before leaving
        gui::Key leave;
        std::vector<std::string> want;
        bool window_ends = false; // left by the window's end, not by `leave`
    };
    const std::vector<Case> cases = {
        {"Escape drops the edit",
         std::nullopt,
         [](Formula& f) { f.type(" + 1"); },
         "x1 * k1 + 1",
         gui::Key::Escape,
         {}},
        {"an unchanged text pushes nothing",
         std::nullopt,
         [](Formula& f) { f.type(""); },
         std::nullopt,
         gui::Key::Enter,
         {}},
        {"typed back to the formula pushes nothing",
         std::string("sin(t)"),
         [](Formula& f) {
             f.type("x");
             f.erase(1);
         },
         "sin(t)",
         gui::Key::Enter,
         {}},
        {"an emptied field pushes the empty text",
         std::string("x1"),
         [](Formula& f) {
             f.type("");
             f.erase(2);
         },
         "",
         gui::Key::Enter,
         {""}},
        {"a click elsewhere hands the text over",
         std::string("x1"),
         [](Formula& f) { f.type(" * 2"); },
         "x1 * 2",
         gui::Key::none,
         {"x1 * 2"}},
        {"the window's end hands the text over",
         std::string("x1"),
         [](Formula& f) { f.type(" * 3"); },
         "x1 * 3",
         gui::Key::none,
         {"x1 * 3"},
         true},
        {"the window's end with the text unchanged pushes nothing",
         std::string("x1"),
         [](Formula& f) { f.type(""); },
         std::nullopt,
         gui::Key::none,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.patch->set_text(expr, c.text);
        step();
        c.edit(*this);
        EXPECT_EQ(pending(), c.typed);
        if (c.window_ends)
            end();
        else if (c.leave == gui::Key::none)
            step(FrameDriver::click({880, 380}));
        else
            press(c.leave);
        EXPECT_EQ(texts_set(), c.want);
        EXPECT_FALSE(pending());
        step();
        EXPECT_FALSE(error_shown());
    }
}

TEST_F(Formula, PanelScrolledHalfOutKeepsItsFieldInView) {
    const gui::Rect p = panel(expr);
    clip = gui::Rect{{area.min.x, p.min.y + 30}, area.max};
    step();
    step(FrameDriver::click({p.max.x - 12, clip->min.y + 27}));
    step({FrameDriver::key(gui::Key::End), FrameDriver::key(gui::Key::End, false)});
    step({FrameDriver::text("1")});
    EXPECT_EQ(pending(), "x1 * k11");
}

// Only the bottom strip of the panel shows at the area's top edge: the field
// lies below that strip, over whatever is drawn there, and takes nothing.
TEST_F(Formula, PanelScrolledAlmostOutTakesNoInputBelowItsStrip) {
    const gui::Rect p = panel(expr);
    clip = gui::Rect{{area.min.x, p.max.y - 10}, area.max};
    canvas_under = true;
    step();
    const gui::Vec2 below{p.max.x - 12, clip->min.y + 27};
    step({FrameDriver::move(below)});
    step(FrameDriver::click(below));
    step({FrameDriver::text("1")});
    step(FrameDriver::click({880, 380}));
    step();
    EXPECT_FALSE(pending());
    EXPECT_TRUE(texts_set().empty());
    EXPECT_FALSE(d.ctx().wants_keyboard_input());
}

} // namespace
