// The pointer on a native module's screen, through the voice area's canvas
// run headless: hovering moves and leaves, a click, a press that starts a
// screen drag with its moves and release, and the wheel.

#include "../native_kinds.hpp"

#include "../../src/canvas/screens.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "native_host/views.hpp"
#include "rovivev/lights.hpp"

#include <gtest/gtest.h>

#include <mutex>

using namespace kelplugin::editor::patch;
namespace gui = kelvane_ui::gui;
namespace canvas = kelplugin::editor::canvas;
using kelvane_ui::testing::FrameDriver;

namespace {

// One pointer call as the module saw it.
struct Call {
    std::uint32_t kind = 0;
    float a = 0, b = 0, c = 0, d = 0;
    bool operator==(const Call&) const = default;
};

// The calls other than hovering's: presses, releases, double clicks, wheels.
std::vector<Call> buttons(const std::vector<Call>& calls) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.kind != KELVANE_POINTER_MOVE && c.kind != KELVANE_POINTER_LEAVE)
            out.push_back(c);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << '{' << c.kind << ' ' << c.a << ' ' << c.b << ' ' << c.c << ' ' << c.d << '}';
}

struct Recorder {
    static inline std::mutex lock;
    static inline std::vector<Call> calls;
    static std::uint32_t pointer(void*, std::uint32_t kind, std::uint32_t, std::uint32_t, float a,
                                 float b, float c, float d) {
        std::lock_guard hold(lock);
        calls.push_back({kind, a, b, c, d});
        return 1;
    }
    // The calls so far, once there are at least n (or once the shared deadline has passed).
    static std::vector<Call> take(std::size_t n) {
        kel_testing::wait_until([&] {
            std::lock_guard hold(lock);
            return calls.size() >= n;
        });
        std::lock_guard hold(lock);
        std::vector<Call> out = std::move(calls);
        calls.clear();
        return out;
    }
};

using ScreenKind = native_kinds::Kind<40>;

constexpr std::uint32_t down = KELVANE_POINTER_DOWN, up = KELVANE_POINTER_UP,
                        move = KELVANE_POINTER_MOVE, scroll = KELVANE_POINTER_SCROLL,
                        twice = KELVANE_POINTER_DOUBLE_CLICK, leave = KELVANE_POINTER_LEAVE;

struct ScreenEvents : ::testing::Test {
    native_kinds::Registered reg;
    std::shared_ptr<native_host::Slot> slot = std::make_shared<native_host::Slot>();
    std::uint64_t view_id = native_host::NEXT_VIEW.fetch_add(1);
    int instance = 0;
    FrameDriver d{{800, 600}};
    PatchView v;
    std::vector<Action> actions;
    std::vector<KnobTurn> edits;

    ScreenEvents() {
        ScreenKind::spec_text = R"({"module": "native/ScreenTest/Scope", "params": []})";
        ScreenKind::panel_text = R"({"width": 200, "height": 100})";
        reg.add(ScreenKind::table());
        auto library = std::make_shared<native_host::Library>();
        library->pointer = Recorder::pointer;
        slot->library = library;
        slot->instance = &instance;
        native_host::VIEWS.insert(view_id, slot);

        rovivev::patch::Patch patch;
        const std::uint32_t id = patch.add_module(native_host::native(reg.kinds[0])->spec(),
                                                  rovivev::patch::Area::voice, 0, 0, "Scope");
        v.patch = std::move(patch);
        rovivev::Lights::Layout layout;
        layout.view_at[id] = 0;
        layout.views = 1;
        auto lights = std::make_shared<rovivev::Lights>(std::move(layout));
        lights->view_handles.store(0, view_id);
        v.lights = lights;
        Recorder::take(0);
    }
    ~ScreenEvents() override { native_host::VIEWS.remove(view_id); }

    // The canvas takes the pointer from its second frame on.
    void warm_up() {
        step({});
        step({FrameDriver::move({400, 300})});
    }
    void step(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            v.area_canvas(ui, {{0, 0}, {800, 600}}, Area::voice, false, false, 0, actions, edits);
        });
    }
};

} // namespace

// The panel lies at (10, 10) to (210, 110); screen positions are from its corner.
TEST_F(ScreenEvents, HoverMovesAndLeaves) {
    warm_up();
    step({FrameDriver::move({60, 40})});
    step({FrameDriver::move({70, 45})});
    step({FrameDriver::move({70, 45})});
    step({FrameDriver::move({400, 300})});
    EXPECT_EQ(Recorder::take(3),
              (std::vector<Call>{{move, 50, 30, 0, 0}, {move, 60, 35, 10, 5}, {leave}}));
}

TEST_F(ScreenEvents, AClickGoesAsPressAndRelease) {
    warm_up();
    step({FrameDriver::move({60, 40})});
    Recorder::take(1);
    step({FrameDriver::press({60, 40}), FrameDriver::release({60, 40})});
    EXPECT_EQ(buttons(Recorder::take(4)), (std::vector<Call>{{down, 50, 30}, {up, 50, 30}}));
    EXPECT_EQ(v.selection, (std::vector<std::uint32_t>{1}));
    // The second click of a pair adds the double click.
    step({FrameDriver::press({60, 40}), FrameDriver::release({60, 40})});
    EXPECT_EQ(buttons(Recorder::take(5)),
              (std::vector<Call>{{down, 50, 30}, {up, 50, 30}, {twice, 50, 30}}));
}

TEST_F(ScreenEvents, APressTheScreenTakesDragsOnIt) {
    warm_up();
    step({FrameDriver::move({60, 40})});
    step({FrameDriver::press({60, 40})});
    step({FrameDriver::move({80, 50})});
    step({FrameDriver::move({100, 60})});
    const canvas::Drag* drag = v.canvas_state.drag_of(Area::voice);
    ASSERT_NE(drag, nullptr);
    ASSERT_NE(drag->get<canvas::Drag::Screen>(), nullptr);
    EXPECT_EQ(drag->get<canvas::Drag::Screen>()->view, view_id);
    step({FrameDriver::release({100, 60})});
    // Hovering ends with the press; the moves go straight to the module,
    // each from the last point.
    EXPECT_EQ(Recorder::take(6), (std::vector<Call>{{move, 50, 30},
                                                    {leave},
                                                    {down, 50, 30},
                                                    {move, 70, 40, 20, 10},
                                                    {move, 90, 50, 20, 10},
                                                    {up, 90, 50}}));
    EXPECT_TRUE(actions.empty()) << "the module did not move";
    EXPECT_EQ(v.canvas_state.drag_of(Area::voice), nullptr);
}

TEST_F(ScreenEvents, WheelGoesToTheScreenUnlessTheCanvasJustScrolled) {
    warm_up();
    step({FrameDriver::move({60, 40})});
    Recorder::take(1);
    d.time += 1.0;
    step({FrameDriver::wheel({0, 2}, gui::WheelUnit::point)});
    EXPECT_EQ(Recorder::take(1), (std::vector<Call>{{scroll, 50, 30, 0, 2.5f}}));

    // A scroll that starts on the canvas keeps the wheel for 0.4 s.
    step({FrameDriver::move({400, 300})});
    step({FrameDriver::wheel({0, 2}, gui::WheelUnit::point)});
    step({FrameDriver::move({60, 40})});
    step({FrameDriver::wheel({0, 2}, gui::WheelUnit::point)});
    EXPECT_EQ(Recorder::take(2), (std::vector<Call>{{leave}, {move, 50, 30}}));
}

TEST_F(ScreenEvents, TheScreenUnderAPoint) {
    auto stock = std::make_shared<kelplugin::editor::own_panels::OwnPanel>();
    stock->stock = true;
    stock->width = 200;
    stock->height = 100;
    stock->screens = {{20, 10, 120, 60}};
    const rovivev::patch::ModuleInst& m = v.patch->modules[0];
    canvas::PlacedPanel below;
    below.module = &m;
    below.rect = {{0, 0}, {400, 400}};
    below.ports.own = stock;
    canvas::PlacedPanel p = below;
    p.rect = {{10, 10}, {410, 210}}; // at zoom 2
    struct Case {
        const char* name;
        gui::Vec2 point;
        std::optional<gui::Vec2> pos;
    } cases[] = {
        {"inside a screen", {110, 50}, gui::Vec2{50, 20}},
        {"on its far corner", {250, 130}, gui::Vec2{120, 60}},
        {"beside it", {252, 130}, std::nullopt},
        {"the lower panel's screen under the upper panel", {45, 25}, std::nullopt},
    };
    const std::vector<canvas::PlacedPanel> panels = {below, p};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = canvas::screen_under(panels, 2.0f, v.lights.get(), c.point);
        ASSERT_EQ(s.has_value(), c.pos.has_value());
        if (s) {
            EXPECT_EQ(s->view, view_id);
            EXPECT_EQ(s->pos, *c.pos);
        }
    }
    EXPECT_FALSE(canvas::screen_under(panels, 2.0f, nullptr, {110, 50})) << "no lights";
    native_host::VIEWS.remove(view_id);
    EXPECT_FALSE(canvas::screen_under(panels, 2.0f, v.lights.get(), {110, 50})) << "no view";
}
