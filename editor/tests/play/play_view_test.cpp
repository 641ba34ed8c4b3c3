/*
 * Tests the play view: first the functions that turn a patch into stepper entries, variation
 * numbers and macro names, then the view itself, driven by made-up pointer events. The PlayView
 * fixture lays out four sections and feeds frames to play_view(), while the tests work out where
 * to point. Results are read from the parameters, from the recorded gesture calls and from the
 * patch held by the window. Presses close together can count as a double click, so some tests move
 * driver.time on between them.
 */
#include "kelplugin/editor/play.hpp"
#include "kelplugin/editor/title_bar.hpp"
#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "play_fixture.hpp"
#include "rovivev/manifest.hpp"
#include "support/fixtures.hpp"

#include <map>
#include <string_view>

using namespace kelplugin;
using namespace kelplugin::editor;
using kel_test::Call;
using kelvane_ui::testing::FrameDriver;
using rovivev::patch::VoiceMode;
namespace gui = kelvane_ui::gui;

// The entries run Mono at 0, Legato at 1, then Poly with its voice count as the index, from 2 up
// to 32. The 40 voices below therefore show as 32, and Legato ignores them.
TEST(PlayFigures, VoicesStepper) {
    rovivev::patch::Patch p;
    EXPECT_EQ(play::voice_index(p), 0u) << "no mode shows Mono";
    p.voice_mode = VoiceMode::poly;
    EXPECT_EQ(play::voice_index(p), 2u) << "no count counts as 2";
    p.voices = 40;
    EXPECT_EQ(play::voice_index(p), 32u);
    p.voice_mode = VoiceMode::legato;
    EXPECT_EQ(play::voice_index(p), 1u);

    // Entry 0 hands back the patch's own 40, not clamped to 32, while entry 2 names its count
    // itself.
    const auto mono = play::voice_entry(0, p);
    EXPECT_EQ(mono.mode, VoiceMode::mono);
    EXPECT_EQ(mono.count, 40) << "Mono and Legato keep the count";
    const auto poly = play::voice_entry(2, p);
    EXPECT_EQ(poly.mode, VoiceMode::poly);
    EXPECT_EQ(poly.count, 2);
    EXPECT_EQ(play::variations_text(1), "1 variation");
    EXPECT_EQ(play::variations_text(8), "8 variations");
}

TEST(PlayFigures, MenuVariationAndTypedNames) {
    rovivev::patch::Patch p;
    // The parameter counts from 1 and the result from 0, so 3 gives 2. With three variations, 4
    // and 8 are past the end and fall back to the active one, 1, while 0 gives the first.
    p.variations.resize(3);
    p.active_variation = 1;
    const struct {
        double param;
        std::uint64_t vi;
    } cases[] = {{1, 0}, {0, 0}, {3, 2}, {4, 1}, {8, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(play::menu_variation(c.param, p), c.vi) << c.param;

    // Index 2 is the macro labelled Macro 3, so typing that label, with or without spaces around
    // it, gives no name of its own. "Macro 4" is another macro's label and is kept.
    EXPECT_EQ(play::typed_name("Macro 3", 2), "");
    EXPECT_EQ(play::typed_name("  Macro 3 ", 2), "");
    EXPECT_EQ(play::typed_name("Macro 4", 2), "Macro 4");
    EXPECT_EQ(play::typed_name("Cutoff", 2), "Cutoff");
}

// The points that the tests aim at repeat the view's margins and gaps, so a change to the layout
// in play_view() has to be followed here.
class PlayView : public kel_test::PlayTest {
protected:
    std::array<gui::Rect, 4> rects{};
    PlayView() {
        // The first section takes what the others leave of 1176: 180 + 100 + 128 and three gaps of
        // 12 make 444, so it is 732 wide.
        const float widths[4] = {1176 - 444, 180, 100, 128};
        float x = 12;
        for (std::size_t i = 0; i < 4; ++i) {
            rects[i] = {{x, 66}, {x + widths[i], 66 + 216}};
            x += widths[i] + 12;
        }
        info.used.fill(true);
        info.variations = 1;
    }
    void draw(gui::Ui& ui) { play_view(ui, rects, 8, *params, shared, gestures, window, info, 0); }
    void frame(std::vector<gui::Event> events) {
        step(std::move(events), [&](gui::Ui& ui) { draw(ui); });
    }
    void click(gui::Vec2 at, gui::PointerButton b = gui::PointerButton::primary) {
        // The move has a frame of its own, so the pointer already rests on the target when the
        // click arrives in the next.
        frame({FrameDriver::move(at)});
        frame(FrameDriver::click(at, b));
    }
    // The centre of macro knob k's square.
    gui::Vec2 knob(std::size_t k) const {
        const gui::Rect inner{{rects[0].left() + 12, rects[0].top() + 30},
                              {rects[0].right() - 12, rects[0].bottom() - 10}};
        // Eight columns of 64 and two rows of 86 share the space left over in equal gaps. The
        // inner box is 708 by 176, so gx is 196 / 9, about 21.8, and gy is 4 / 3; knob 8 begins
        // the second row.
        const float gx = (inner.width() - 8 * 64) / 9;
        const float gy = (inner.height() - 2 * 86) / 3;
        return {inner.left() + gx + static_cast<float>(k % 8) * (64 + gx) + 32,
                inner.top() + gy + static_cast<float>(k / 8) * (86 + gy) + 25};
    }
    std::uint32_t macro_id(std::size_t k) const { return param_descs()[p_macro1 + k].id; }
    // Macro 1 from `from`, the pointer resting at `at`, after `events` fed
    // cut as given.
    float macro1_after(double from, gui::Vec2 at, const std::vector<gui::Event>& events,
                       const std::vector<bool>& cuts) {
        // Set afresh for each run, so that runs with different cuts start from one value.
        params->set_plain_at(p_macro1, from);
        frame({FrameDriver::move(at)});
        frame({});
        // Feeds the driver directly, as the cuts decide which events share a frame. The flags
        // belong to the gaps between events, so there is one fewer than there are events.
        driver.feed(events, cuts, [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            draw(ui);
        });
        return static_cast<float>(params->plain(p_macro1));
    }
};

// Up is negative y, and 220 points make the whole range: 22 up from 0.5 add 0.1. The calls open
// with 'b' and close with the one 'e', so the frames of the drag make a single gesture.
TEST_F(PlayView, KnobDragsAsOneGestureAndHoldsAtTheEnds) {
    run(drag(knob(0), {0, -22}), [&](gui::Ui& ui) { draw(ui); });
    EXPECT_NEAR(params->plain(p_macro1), 0.6, 1e-5);
    EXPECT_EQ(std::get<0>(gestures.calls.front()), 'b');
    EXPECT_EQ(std::get<0>(gestures.calls.back()), 'e');
    EXPECT_EQ(std::count_if(gestures.calls.begin(), gestures.calls.end(),
                            [](const Call& c) { return std::get<0>(c) == 'e'; }),
              1);

    // Far past the top and back: the value leaves 1 at once.
    const gui::Vec2 at = knob(1);
    // 300 points are more than the range of 220, so the value stops at 1, and the 22 back take off
    // 0.1. Counted from the press, the pointer would still be 278 up and the value stuck at 1.
    run({{FrameDriver::move(at)},
         {FrameDriver::press(at)},
         {FrameDriver::move(at + gui::Vec2{0, -300})},
         {FrameDriver::move(at + gui::Vec2{0, -278})}},
        [&](gui::Ui& ui) { draw(ui); });
    EXPECT_NEAR(params->plain(p_macro1 + 1), 0.9, 1e-5);
    frame({FrameDriver::release(at)});
}

TEST_F(PlayView, ResetsAndWheel) {
    params->set_plain_at(p_macro1, 0.9);
    params->set_plain_at(p_macro1 + 2, 0.7);

    // A double click.
    frame({FrameDriver::move(knob(2))});
    frame(FrameDriver::click(knob(2)));
    frame(FrameDriver::click(knob(2)));
    EXPECT_DOUBLE_EQ(params->plain(p_macro1 + 2), 0.0);

    gestures.calls.clear();
    // One wheel event of two lines gives a step of 0.02, as much as an event of one line does in
    // the next test.
    frame({FrameDriver::move(knob(3)), FrameDriver::wheel({0, 2}, gui::WheelUnit::line)});
    EXPECT_NEAR(params->plain(p_macro1 + 3), 0.02, 1e-6);
    EXPECT_EQ(gestures.calls.size(), 3u);

    // The added second keeps the right click apart from the clicks before it.
    driver.time += 1;
    click(knob(0), gui::PointerButton::secondary);
    EXPECT_DOUBLE_EQ(params->plain(p_macro1), 0.5) << "a right click resets";
}

// Each notch of the wheel moves a macro dial a step, however the frames fall
// between the notches (a quick flick, a busy or a stopped program, or one a
// frame): ten notches up take it 0.2 up.
TEST_F(PlayView, EachWheelNotchMovesADialHoweverTheFramesFall) {
    const gui::Event up = FrameDriver::wheel({0, 1}, gui::WheelUnit::line);
    const gui::Event down = FrameDriver::wheel({0, -1}, gui::WheelUnit::line);
    const gui::Event fine = FrameDriver::wheel({0, 1}, gui::WheelUnit::line, {.shift = true});
    struct Case {
        const char* what;
        std::vector<gui::Event> batch;
        float ends;
    };
    // A plain notch is worth 0.02 and one with Shift 0.004: 10 * 0.02 = 0.2, (3 - 1) * 0.02 = 0.04
    // and 5 * 0.004 = 0.02. The ups come before the down, as the dial starts at its lower end.
    const Case cases[] = {
        {"ten notches up", std::vector<gui::Event>(10, up), 0.2f},
        {"three up, one down", {up, up, up, down}, 0.04f},
        {"with Shift", std::vector<gui::Event>(5, fine), 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto turned = [&](const std::vector<gui::Event>& events,
                                const std::vector<bool>& cuts) {
            return macro1_after(0.0, knob(0), events, cuts);
        };
        // compare_cuts() runs the batch through `turned` under different cuts and gathers those
        // that end elsewhere. The check against `c.ends` shows that they agree on the right value,
        // not just with one another.
        const auto compared = kelvane_ui::testing::compare_cuts(c.batch, turned, 1e-5f);
        EXPECT_NEAR(compared.paced, c.ends, 1e-5f);
        // The streamed front() is evaluated only when the expectation fails, and then `differ` has
        // an entry.
        EXPECT_TRUE(compared.differ.empty())
            << compared.differ.size() << " cuts end elsewhere than " << compared.paced << ", as "
            << compared.differ.front();
    }
}

// A drag of a macro dial from press to release ends at one value however the
// frames fall between its events (a busy or a stopped program, or one a
// frame), with Shift as without: the dial follows the pointer the whole way
// from the press, 220 points the whole range, 1400 with Shift.
TEST_F(PlayView, ADialDragEndsAtOneValueHoweverTheFramesFall) {
    // Below the sections, which end at y 282, so the pointer reaches the dial through the batch's
    // own events.
    const gui::Vec2 away{1100, 500};
    std::vector<kelvane_ui::testing::DragBatch> batches =
        kelvane_ui::testing::drag_batches(knob(0), {0, -20}, away);
    for (auto& b : kelvane_ui::testing::shift_drag_batches(knob(0), {0, -20}))
        batches.push_back(std::move(b));
    // The drags in small moves: 16 points up.
    const std::map<std::string_view, float> ends = {
        {"small moves, the first ones inside the click distance", 0.5f + 16.0f / 220},
        {"small moves with Shift held", 0.5f + 16.0f / 1400}};
    for (const kelvane_ui::testing::DragBatch& b : batches) {
        SCOPED_TRACE(b.what);
        const auto dragged = [&](const std::vector<gui::Event>& events,
                                 const std::vector<bool>& cuts) {
            // Without the added second, the press could pair with the one of the run before into a
            // double click, which resets the dial.
            driver.time += 1;
            return macro1_after(0.5, away, events, cuts);
        };
        const auto compared = kelvane_ui::testing::compare_cuts(b.events, dragged, 1e-5f);
        EXPECT_GT(compared.paced, 0.5f) << "dragged up, the dial turns up";
        // The keys of `ends` have to match a batch's `what` word for word. A batch not listed
        // there is still checked for its direction and for agreement between its cuts.
        if (const auto e = ends.find(b.what); e != ends.end()) {
            EXPECT_NEAR(compared.paced, e->second, 1e-5f);
        }
        EXPECT_TRUE(compared.differ.empty())
            << compared.differ.size() << " cuts end elsewhere than " << compared.paced << ", as "
            << compared.differ.front();
    }
}

// A press on a target's range field in Macro 1's menu that moves a pixel or
// two is a click, however the frames fall: the range, the patch and its undo
// steps stay as they were. A drag moves the range from where it was pressed.
TEST_F(PlayView, ARangeFieldClickedWithJitterKeepsItsRange) {
    rovivev::testkit::FixtureSpec spec("test/PlayRangeField", 0, 0);
    spec.params = {{.name = "Cutoff",
                    .min = 0,
                    .max = 12000,
                    .default_ = 0,
                    .mapping = rovivev::spec::Mapping::direct()}};
    // The kind has to be registered before manifest::spec() is asked for it below, as the result
    // is dereferenced at once.
    rovivev::testkit::Registered registered(spec);
    auto& view = window.patch_view;
    view.patch.emplace();
    view.patch->add_module(*rovivev::manifest::spec(spec.kind), rovivev::patch::Area::voice, 0, 0,
                           "Filter");
    const std::uint32_t module = view.patch->modules.back().id;
    view.patch->modules.back().params = {0};
    ASSERT_TRUE(view.patch->add_morph(module, 0, 0, 6000));
    const auto range = [&] { return patch::macro_targets(*view.patch, 0, 0).at(0).range; };
    // The menu opens where the right-click was; the middle of the target's
    // range field lies on its second line, after the target's name.
    const gui::Vec2 at = knob(0);
    click(at, gui::PointerButton::secondary);
    // An empty frame lets the menu be drawn before the pointer goes to its field.
    frame({});
    const gui::Vec2 field = at + gui::Vec2{188, 46};
    const auto press_at = [&](const std::vector<gui::Event>& events,
                              const std::vector<bool>& cuts) {
        driver.time += 1; // no double-click with the press before
        frame({FrameDriver::move(field)});
        driver.feed(events, cuts, [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            draw(ui);
        });
        frame({});
    };
    // Taken once the menu is open, so that the counts compare just what the presses on the field
    // do.
    const std::uint64_t edits = view.edit_count;
    const std::size_t undo = view.undo.size();
    using F = FrameDriver;
    const struct {
        const char* what;
        std::vector<gui::Event> events;
    } jitters[] = {
        {"1 px right",
         {F::press(field), F::move(field + gui::Vec2{1, 0}), F::release(field + gui::Vec2{1, 0})}},
        {"2 px left, let go 1 px further",
         {F::press(field), F::move(field - gui::Vec2{2, 0}), F::release(field - gui::Vec2{3, 0})}},
        {"up and over",
         {F::press(field), F::move(field + gui::Vec2{1, -1}), F::move(field + gui::Vec2{2, 1}),
          F::move(field + gui::Vec2{-2, 2}), F::release(field + gui::Vec2{-2, 2})}},
    };
    for (const auto& j : jitters) {
        for (const std::vector<bool>& cuts : kelvane_ui::testing::every_cut(j.events.size())) {
            SCOPED_TRACE(std::string(j.what) + ", frames " +
                         kelvane_ui::testing::shown_cut(j.events, cuts));
            press_at(j.events, cuts);
            EXPECT_EQ(range(), 6000.0f);
            EXPECT_EQ(view.edit_count, edits);
            EXPECT_EQ(view.undo.size(), undo);
        }
    }
    // 20 points right, at 12000 / 200 a point: 1200 further, one undo step.
    press_at({F::press(field), F::move(field + gui::Vec2{4, 0}), F::move(field + gui::Vec2{20, 0}),
              F::release(field + gui::Vec2{20, 0})},
             std::vector<bool>(3, true));
    // The distance counts from the press, not from where the move becomes a drag: starting at the
    // 4 px move would leave 16 points, or 960, and end at 6960.
    EXPECT_NEAR(range(), 7200.0f, 0.01f);
    EXPECT_EQ(view.undo.size(), undo + 1);
}

TEST_F(PlayView, VariationButtonsBeyondTheCountAreInert) {
    const gui::Rect inner{{rects[1].left() + 12, rects[1].top() + 30},
                          {rects[1].right() - 12, rects[1].bottom() - 10}};
    // Four buttons 34 wide at a pitch of 40 span 3 * 40 + 34 = 154, so the row starts 77 left of
    // the centre. Button 5 would begin the second row, 34 lower.
    const float left = inner.center().x - 77;
    const auto button = [&](int n) {
        return gui::Vec2{left + static_cast<float>((n - 1) % 4) * 40 + 17,
                         inner.top() + 12 + static_cast<float>((n - 1) / 4) * 34 + 14};
    };
    // The fixture starts with one variation, so button 2 is past the count. With four, button 3
    // sets the parameter to 3, as it counts from 1.
    click(button(2));
    EXPECT_TRUE(gestures.calls.empty());
    info.variations = 4;
    click(button(3));
    EXPECT_EQ(params->plain(p_variation), 3);
}

TEST_F(PlayView, VoicesStepperEditsThePatch) {
    frame({});
    EXPECT_TRUE(gestures.calls.empty()) << "no patch: the section stays empty";

    rovivev::patch::Patch patch;
    patch.voice_mode = VoiceMode::mono;
    // The window gets a copy, so the edits are read from there and the local patch stays at Mono.
    window.patch_view.patch = patch;
    const gui::Rect inner{{rects[2].left() + 12, rects[2].top() + 30},
                          {rects[2].right() - 12, rects[2].bottom() - 10}};
    const gui::Vec2 right{inner.left() + 70, inner.top() + 19};
    const gui::Vec2 left{inner.left() + 14, inner.top() + 19};
    click(left);
    EXPECT_EQ(window.patch_view.patch->voice_mode, VoiceMode::mono) << "held at Mono";
    click(right);
    EXPECT_EQ(window.patch_view.patch->voice_mode, VoiceMode::legato);
    click(right);
    EXPECT_EQ(window.patch_view.patch->voice_mode, VoiceMode::poly);
    EXPECT_EQ(window.patch_view.patch->voices, 2);
}

TEST_F(PlayView, EngineSwitchesFlipTheirParameters) {
    const gui::Rect inner{{rects[3].left() + 12, rects[3].top() + 30},
                          {rects[3].right() - 12, rects[3].bottom() - 10}};
    // A click flips a switch, so the starting state is asserted first. One goes from off to on and
    // the other from on to off.
    ASSERT_FALSE(params->on(p_mpe));
    click({inner.center().x, inner.top() + 19});
    EXPECT_TRUE(params->on(p_mpe));
    ASSERT_TRUE(params->on(p_several_cores));
    click({inner.center().x, inner.top() + 108 + 13});
    EXPECT_FALSE(params->on(p_several_cores));
}
