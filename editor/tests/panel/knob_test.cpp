#include "kelplugin/editor/patch/knob.hpp"

#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "support/fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelplugin::editor::patch;
using kelvane_ui::testing::FrameDriver;
using rovivev::spec::Mapping;
using rovivev::spec::ParamSpec;
using rovivev::spec::Scaling;

namespace {

// One module of a registered fixture kind whose knob 0 is the given parameter.
struct KnobFixture {
    explicit KnobFixture(ParamSpec param, float value) : spec("test/KnobFixture", 0, 0) {
        spec.params = {param};
        registered.emplace(spec);
        patch.add_module(*rovivev::manifest::spec(spec.kind), rovivev::patch::Area::voice, 0, 0,
                         "K");
        id = patch.modules.back().id;
        patch.modules.back().params = {value};
    }
    KnobBinding binding(std::optional<std::uint8_t> macro = std::nullopt) const {
        return {.module = id,
                .index = 0,
                .param = &rovivev::manifest::spec(spec.kind)->params[0],
                .patch = &patch,
                .variation = 0,
                .look = {},
                .lights = nullptr,
                .macro_range = macro};
    }
    // Runs one driver step with the knob drawn at `rect`, collecting the output.
    void step(FrameDriver& d, std::vector<kelvane_ui::gui::Event> events,
              std::optional<std::uint8_t> macro = std::nullopt) {
        d.step(std::move(events), [&](kelvane_ui::gui::Context& ctx) {
            auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
            param_knob(ui, rect, binding(macro), turns, actions, hover);
        });
    }
    rovivev::testkit::FixtureSpec spec;
    std::optional<rovivev::testkit::Registered> registered;
    rovivev::patch::Patch patch;
    std::uint32_t id = 0;
    kelvane_ui::gui::Rect rect = kelvane_ui::gui::Rect::from_center_size({100, 300}, {24, 24});
    KnobTurns turns;
    std::vector<Action> actions;
    bool hover = false;
};

ParamSpec exponential_knob() {
    return {.name = "Freq",
            .min = 20.0f,
            .max = 18000.0f,
            .default_ = 440.0f,
            .mapping = Mapping::direct(),
            .scaling = Scaling::exponential};
}

// A knob widget of its own with 127 steps, whose position follows its
// changes.
struct LoneKnob {
    FrameDriver d{{800, 600}};
    const kelvane_ui::gui::Rect rect =
        kelvane_ui::gui::Rect::from_center_size({100, 300}, {24, 24});
    float position = 0.5f;
    const FrameDriver::UiFn ui = [this](kelvane_ui::gui::Context& ctx) {
        kelvane_ui::gui::Ui ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        bool hover = false;
        const KnobMoved m = knob_widget(ui, rect, kelvane_ui::gui::Id("knob"), position, 0.0f,
                                        127.0f, {}, hover, "Knob", {}, std::nullopt, std::nullopt);
        if (m.changed)
            position = m.position;
    };
    // Where the knob ends from `from` with `events` fed cut as given, the
    // pointer first at `pointer`.
    float fed(float from, kelvane_ui::gui::Vec2 pointer,
              const std::vector<kelvane_ui::gui::Event>& events, const std::vector<bool>& cuts) {
        position = from;
        d.step({FrameDriver::move(pointer)}, ui);
        d.run(2, ui);
        d.feed(events, cuts, ui);
        d.run(2, ui);
        return position;
    }
};

} // namespace

TEST(Knob, PositionsAndValues) {
    const ParamSpec exp = exponential_knob();
    EXPECT_NEAR(knob_position(exp, 1000.0f), std::log(50.0f) / std::log(900.0f), 1e-6);
    EXPECT_NEAR(knob_value(exp, 1.0f), 18000.0f, 0.05f);
    EXPECT_EQ(knob_position(exp, 1.0f), 0.0f);
    const ParamSpec legacy{.name = "L", .min = 0, .max = 127, .mapping = Mapping::legacy()};
    EXPECT_EQ(knob_value(legacy, 0.5f), 64.0f);
    EXPECT_EQ(knob_steps(legacy), 127.0f);
    const ParamSpec plain{.name = "P", .min = 0, .max = 1, .mapping = Mapping::direct()};
    EXPECT_FLOAT_EQ(knob_value(plain, 0.25f), 0.25f);
    EXPECT_EQ(knob_steps(plain), 127.0f);
    const ParamSpec flat{.name = "F", .min = 1, .max = 1, .mapping = Mapping::direct()};
    EXPECT_EQ(knob_position(flat, 3.0f), 0.0f);
}

TEST(Knob, DragOf150PointsUpTakesTheWholeRange) {
    KnobFixture k(exponential_knob(), 1000.0f);
    FrameDriver d({800, 600});
    const auto c = k.rect.center();
    k.step(d, {FrameDriver::move(c)});
    k.step(d, {FrameDriver::press(c)});
    for (int i = 1; i <= 15; ++i)
        k.step(d, {FrameDriver::move({c.x, c.y - 10.0f * static_cast<float>(i)})});
    k.step(d, {FrameDriver::release({c.x, c.y - 150.0f})});
    ASSERT_FALSE(k.turns.empty());
    EXPECT_NEAR(k.turns.back().value, 18000.0f, 0.05f);
    EXPECT_EQ(k.turns.back().module, k.id);
    EXPECT_TRUE(k.hover);
}

// A knob keeps the whole of a drag, however the frames fall between its
// events (all of them handed on at once by a busy or stopped program, or one
// a frame), and each move is fine as far as Shift was held for it.
TEST(Knob, KeepsTheWholeDragHoweverTheFramesFall) {
    LoneKnob k;
    const kelvane_ui::gui::Rect rect = k.rect;
    const kelvane_ui::gui::Vec2 away{700, 500};
    const auto drag = [&](const std::vector<kelvane_ui::gui::Event>& events,
                          const std::vector<bool>& cuts) {
        return k.fed(0.5f, away, events, cuts);
    };
    // Where the knob ends, for the drags with Shift: 20 points a move, 900
    // points the whole range with Shift held, 150 without.
    const float fine = 20.0f / 900.0f;
    const float coarse = 20.0f / 150.0f;
    std::vector<std::pair<kelvane_ui::testing::DragBatch, std::optional<float>>> batches;
    for (auto& b : kelvane_ui::testing::drag_batches(rect.center(), {0, -20}, away))
        batches.emplace_back(std::move(b), std::nullopt);
    // The last one, in small moves, turns the knob the whole way from the
    // press, also the first moves that were still a click's.
    batches.back().second = 0.5f + 0.8f * coarse;
    const float with_shift[] = {0.5f + 2 * fine + coarse, 0.5f + coarse + 2 * fine, 0.5f + 2 * fine,
                                0.5f + 0.8f * fine};
    const auto shifted = kelvane_ui::testing::shift_drag_batches(rect.center(), {0, -20});
    ASSERT_EQ(shifted.size(), std::size(with_shift));
    for (std::size_t i = 0; i < shifted.size(); ++i)
        batches.emplace_back(shifted[i], with_shift[i]);
    for (const auto& [b, ends] : batches) {
        SCOPED_TRACE(b.what);
        const auto c = kelvane_ui::testing::compare_cuts(b.events, drag, 1e-5f);
        EXPECT_GT(c.paced, 0.5f) << "dragged up, the knob turns up";
        if (ends) {
            EXPECT_NEAR(c.paced, *ends, 1e-5f);
        }
        EXPECT_TRUE(c.differ.empty()) << c.differ.size() << " cuts end elsewhere than " << c.paced
                                      << ", as " << c.differ.front();
    }
}

TEST(Knob, WheelStepsByTheKnobsResolution) {
    struct Case {
        ParamSpec param;
        float value;
        bool shift;
        float expected;
    } cases[] = {
        {{.name = "A", .min = 0, .max = 1, .mapping = Mapping::direct()},
         0.5f,
         false,
         0.5f + 4.0f / 127.0f},
        {{.name = "A", .min = 0, .max = 1, .mapping = Mapping::direct()},
         0.5f,
         true,
         0.5f + 1.0f / 127.0f},
        {{.name = "S",
          .min = 0,
          .max = 3,
          .mapping = Mapping::direct(),
          .scaling = Scaling::stepped},
         1.0f,
         false,
         2.0f},
        {{.name = "L", .min = 0, .max = 127, .mapping = Mapping::legacy()}, 64.0f, false, 68.0f},
    };
    for (const Case& c : cases) {
        KnobFixture k(c.param, c.value);
        FrameDriver d({800, 600});
        k.step(d, {FrameDriver::move(k.rect.center())});
        k.step(d, {kelvane_ui::gui::event::Wheel{
                      {0, 1}, kelvane_ui::gui::WheelUnit::line, {.shift = c.shift}}});
        ASSERT_EQ(k.turns.size(), 1u) << c.param.name;
        EXPECT_NEAR(k.turns[0].value, c.expected, 1e-5) << c.param.name;
    }
}

// Each notch of the wheel steps the knob once, however the frames fall
// between the notches (all of them handed on at once by a quick flick, a busy
// or a stopped program, or one a frame), also up against an end and back.
TEST(Knob, EachWheelNotchStepsOnceHoweverTheFramesFall) {
    using kelvane_ui::gui::Event;
    using kelvane_ui::gui::WheelUnit;
    LoneKnob k;
    const float step = 4.0f / 127.0f;
    const Event up = FrameDriver::wheel({0, 1}, WheelUnit::line);
    const Event down = FrameDriver::wheel({0, -1}, WheelUnit::line);
    const Event fine_up = FrameDriver::wheel({0, 1}, WheelUnit::line, {.shift = true});
    // A notch as the window hands it on: a line of 20 points.
    const Event window_notch = FrameDriver::wheel({0, 20}, WheelUnit::point);
    struct Case {
        const char* what;
        float from;
        std::vector<Event> batch;
        float ends;
    };
    const Case cases[] = {
        {"five notches up", 0.5f, {up, up, up, up, up}, 0.5f + 5 * step},
        {"up, up and down", 0.5f, {up, up, down}, 0.5f + step},
        {"past the top and back", 1.0f - step, {up, up, down}, 1.0f - step},
        {"with Shift", 0.5f, {fine_up, fine_up, fine_up}, 0.5f + 3.0f / 127.0f},
        {"as the window hands them on",
         0.5f,
         {window_notch, window_notch, window_notch},
         0.5f + 3 * step},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto turned = [&](const std::vector<Event>& events, const std::vector<bool>& cuts) {
            return k.fed(c.from, k.rect.center(), events, cuts);
        };
        const auto compared = kelvane_ui::testing::compare_cuts(c.batch, turned, 1e-5f);
        EXPECT_NEAR(compared.paced, c.ends, 1e-5f);
        EXPECT_TRUE(compared.differ.empty())
            << compared.differ.size() << " cuts end elsewhere than " << compared.paced << ", as "
            << compared.differ.front();
    }
}

TEST(Knob, MacroRangeReleaseSetsOrRemovesTheRange) {
    const ParamSpec linear{.name = "Lvl", .min = 0, .max = 10, .mapping = Mapping::direct()};
    // Dragged away and back to its own value: the morph goes.
    {
        KnobFixture k(linear, 5.0f);
        ASSERT_TRUE(k.patch.add_morph(k.id, 0, 2, 3.0f));
        FrameDriver d({800, 600});
        const auto c = k.rect.center();
        k.step(d, {FrameDriver::move(c)}, 2);
        k.step(d, {FrameDriver::press(c)}, 2);
        k.step(d, {FrameDriver::move({c.x, c.y + 20})}, 2);
        // From 5 + 3 back down to 5: 0.3 of the travel, 45 points.
        k.step(d, {FrameDriver::move({c.x, c.y + 45})}, 2);
        EXPECT_TRUE(k.actions.empty()) << "nothing while dragged";
        k.step(d, {FrameDriver::release({c.x, c.y + 45})}, 2);
        k.step(d, {}, 2);
        ASSERT_EQ(k.actions.size(), 1u);
        const auto* removed = std::get_if<Action::RemoveMorph>(&k.actions[0].kind);
        ASSERT_NE(removed, nullptr);
        EXPECT_EQ(removed->macro, 2);
        EXPECT_TRUE(k.turns.empty());
    }
    // Released elsewhere: the new range.
    {
        KnobFixture k(linear, 5.0f);
        FrameDriver d({800, 600});
        const auto c = k.rect.center();
        k.step(d, {FrameDriver::move(c)}, 4);
        k.step(d, {FrameDriver::press(c)}, 4);
        k.step(d, {FrameDriver::move({c.x, c.y - 15})}, 4);
        k.step(d, {FrameDriver::move({c.x, c.y - 30})}, 4);
        k.step(d, {FrameDriver::release({c.x, c.y - 30})}, 4);
        k.step(d, {}, 4);
        ASSERT_EQ(k.actions.size(), 1u);
        const auto* range = std::get_if<Action::MacroRange>(&k.actions[0].kind);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->macro, 4);
        EXPECT_GT(range->range, 0.0f);
    }
}

TEST(Knob, DoubleClickGoesToTheDefault) {
    KnobFixture k(exponential_knob(), 1000.0f);
    FrameDriver d({800, 600});
    const auto c = k.rect.center();
    k.step(d, {FrameDriver::move(c)});
    k.step(d, FrameDriver::click(c));
    k.step(d, FrameDriver::click(c));
    ASSERT_EQ(k.turns.size(), 1u);
    EXPECT_NEAR(k.turns[0].value, 440.0f, 0.01f);
}

TEST(Knob, LearningRingPulsesAndAsksForRepaints) {
    FrameDriver d({800, 600});
    const auto target = rovivev::patch::ParamRef::module(3, 1);
    d.take_repaint_requests();
    d.step({}, [&](kelvane_ui::gui::Context& ctx) {
        set_learn_target(ctx, target);
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        learning_ring(ui, {{10, 10}, {30, 30}}, target);
    });
    EXPECT_GT(d.take_repaint_requests(), 0);
    d.step({}, [&](kelvane_ui::gui::Context& ctx) {
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        learning_ring(ui, {{10, 10}, {30, 30}}, rovivev::patch::ParamRef::module(3, 2));
    });
    EXPECT_EQ(d.take_repaint_requests(), 0);
}
