// The frame loop's decisions, tick by tick on an injected clock, against a
// scripted window.
#include "gui_host/editor/window_handler.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>

namespace {

using namespace gui_host::editor;
using namespace std::chrono_literals;
using Step = GuiWindowHandler::Step;
namespace gui = kelvane_ui::gui;

struct FakeWindow final : FramePort {
    bool renderer = true;
    float ppp = 1;
    std::map<std::uint32_t, double> values{{1, 0.5}, {2, 0.25}};
    std::vector<Size> resizes;
    std::vector<Size> rebuilds;
    std::vector<gui::RawInput> painted;
    Clock::duration gpu_wait{};
    std::optional<double> repaint_after;
    bool throw_in_paint = false;
    // What the next passes report (copies, input kept back), in order.
    std::deque<Painted> script;

    bool has_renderer() override { return renderer; }
    void rebuild(LostFlag, Size physical) override { rebuilds.push_back(physical); }
    void resize_renderer(Size physical) override { resizes.push_back(physical); }
    float scale() override { return ppp; }
    double normalized(std::uint32_t id) override { return values[id]; }
    Painted paint(gui::RawInput input) override {
        if (throw_in_paint)
            throw std::runtime_error("the UI object failed");
        painted.push_back(std::move(input));
        if (script.empty())
            return {repaint_after, gpu_wait};
        Painted p = std::move(script.front());
        script.pop_front();
        return p;
    }
};

struct FrameSteps : ::testing::Test {
    FakeWindow window;
    Clock::time_point now = Clock::time_point{} + 1000s;
    std::shared_ptr<std::atomic<std::uint64_t>> pending =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<RepaintDeadline> repaint = std::make_shared<RepaintDeadline>();
    std::unique_ptr<GuiWindowHandler> handler;

    void SetUp() override {
        GuiWindowHandler::Setup s;
        s.pending_size = pending;
        s.repaint_due = repaint;
        s.logical_size = {1200, 600};
        s.param_ids = {1, 2};
        s.param_values = {0.5, 0.25};
        s.pixels_per_point = 1;
        s.clock = [this] { return now; };
        handler = std::make_unique<GuiWindowHandler>(window, std::move(s));
    }
    // The window's first frames.
    void open() {
        tick();
        tick();
    }
    Step tick(Clock::duration later = 15ms) {
        now += later;
        return handler->tick();
    }
};

// The first two ticks paint: fonts installed in the first frame show in the second.
TEST_F(FrameSteps, FirstTicksPaintThenIdle) {
    EXPECT_EQ(tick(), Step::painted);
    ASSERT_EQ(window.painted.size(), 1u);
    EXPECT_EQ(window.painted[0].screen_size.x, 1200);
    EXPECT_EQ(window.painted[0].screen_size.y, 600);
    EXPECT_EQ(tick(), Step::painted);
    EXPECT_EQ(tick(), Step::idle);
    handler->push(gui::event::PointerMoved{{3, 4}});
    EXPECT_EQ(tick(), Step::painted);
    EXPECT_EQ(window.painted.back().events.size(), 1u);
    EXPECT_TRUE(handler->events().empty());
}

// A parameter the host moves repaints above 1e-10, not below.
TEST_F(FrameSteps, ParameterWatch) {
    open();
    const struct {
        double delta;
        Step want;
    } cases[] = {{1e-9, Step::painted}, {1e-11, Step::idle}, {0.1, Step::painted}};
    for (const auto& c : cases) {
        window.values[2] += c.delta;
        EXPECT_EQ(tick(), c.want) << c.delta;
    }
}

// One host resize is applied on the second tick that sees it; sizes that move
// every tick once 250 ms have passed since the first; painting waits 300 ms
// after the last change.
TEST_F(FrameSteps, ResizesSettleAndHoldPainting) {
    open();
    pending->store(pack_size(1400, 800));
    EXPECT_EQ(tick(), Step::size_waiting);
    EXPECT_EQ(tick(), Step::size_applied);
    EXPECT_EQ(handler->logical_size(), (Size{1400, 800}));
    ASSERT_EQ(window.resizes.size(), 1u);
    EXPECT_EQ(window.resizes[0], (Size{1400, 800}));
    EXPECT_EQ(tick(), Step::held);
    EXPECT_EQ(tick(284ms), Step::held) << "299 ms after the change";
    EXPECT_EQ(tick(1ms), Step::painted);
    EXPECT_EQ(window.painted.back().screen_size.x, 1400);

    // Dragging: a new size every tick.
    std::uint32_t w = 1400;
    int waited = 0;
    Step s = Step::size_waiting;
    while (s == Step::size_waiting) {
        pending->store(pack_size(++w, 800));
        s = tick(20ms);
        ++waited;
    }
    EXPECT_EQ(s, Step::size_applied);
    EXPECT_EQ(waited, 14) << "applied on the first tick 250 ms after the first new size";

    // Equal to the current size, or with a zero half: nothing to do.
    for (std::uint64_t word : {pack_size(w, 800), pack_size(0, 900), pack_size(900, 0)}) {
        pending->store(word);
        EXPECT_NE(tick(400ms), Step::size_waiting);
    }
}

TEST_F(FrameSteps, PacerHoldsAfterSlowFrames) {
    open();
    window.gpu_wait = 20ms;
    handler->push(gui::event::PointerGone{});
    EXPECT_EQ(tick(), Step::painted);
    handler->push(gui::event::PointerGone{});
    EXPECT_EQ(tick(), Step::held) << "held for the smoothed 20 ms";
    EXPECT_EQ(tick(), Step::painted);
    window.gpu_wait = 1ms;
    handler->push(gui::event::PointerGone{});
    // 0.85 × 20 ms = 17 ms is still slow: held once more, then it decays.
    EXPECT_EQ(tick(), Step::held);
    EXPECT_EQ(tick(5ms), Step::painted);
}

TEST_F(FrameSteps, RepaintDeadlinesAndScale) {
    open();
    window.repaint_after = 0.5;
    handler->push(gui::event::PointerGone{});
    tick();
    window.repaint_after.reset();
    EXPECT_EQ(tick(400ms), Step::idle);
    EXPECT_EQ(tick(100ms), Step::painted) << "the pass asked for another frame in 0.5 s";
    EXPECT_EQ(tick(10s), Step::idle);

    repaint->request(1s, now);
    EXPECT_EQ(tick(900ms), Step::idle);
    EXPECT_EQ(tick(100ms), Step::painted) << "a repaint asked for from another thread";
    EXPECT_FALSE(repaint->get());

    window.ppp = 1.25f;
    EXPECT_EQ(tick(), Step::painted);
    EXPECT_EQ(window.resizes.back(), (Size{1500, 750}));
    EXPECT_EQ(window.painted.back().pixels_per_point, 1.25f);
}

// A fault in a frame is logged, the next tick rebuilds, and the one after paints.
TEST_F(FrameSteps, FaultRebuildsThenPaints) {
    window.throw_in_paint = true;
    const LostFlag before = handler->device_lost();
    EXPECT_EQ(tick(), Step::fault);
    EXPECT_TRUE(before->load());
    window.throw_in_paint = false;
    EXPECT_EQ(tick(), Step::rebuilt);
    ASSERT_EQ(window.rebuilds.size(), 1u);
    EXPECT_EQ(window.rebuilds[0], (Size{1200, 600}));
    EXPECT_FALSE(handler->device_lost()->load()) << "a fresh flag";
    EXPECT_NE(handler->device_lost(), before);
    EXPECT_EQ(tick(), Step::painted);
    EXPECT_EQ(tick(), Step::painted) << "the new context's second frame";
    EXPECT_EQ(tick(), Step::idle);
}

// Without a renderer nothing is run, input is dropped, and the frame is
// painted once one is there.
TEST_F(FrameSteps, NoRenderer) {
    window.renderer = false;
    handler->push(gui::event::PointerGone{});
    EXPECT_EQ(tick(), Step::no_renderer);
    EXPECT_TRUE(handler->events().empty());
    EXPECT_TRUE(window.painted.empty());
    window.renderer = true;
    EXPECT_EQ(tick(), Step::painted);
    EXPECT_TRUE(window.painted[0].events.empty());
}

TEST(PhysicalSize, RoundsAndClamps) {
    EXPECT_EQ(physical_size({1201, 601}, 1.5f), (Size{1802, 902}));
    EXPECT_EQ(physical_size({0, 0}, 1), (Size{1, 1}));
    EXPECT_EQ(physical_size({4000000000u, 10}, 2), (Size{4294967295u, 20}));
    EXPECT_EQ(physical_size({10, 10}, std::numeric_limits<float>::quiet_NaN()), (Size{1, 1}));
    EXPECT_EQ(fault_text(nullptr), "unknown panic");
    EXPECT_EQ(fault_text(std::make_exception_ptr(42)), "unknown panic");
    EXPECT_EQ(fault_text(std::make_exception_ptr(std::runtime_error("boom"))), "boom");
}

} // namespace

namespace {

// The frame tells the editor whether the window has the keyboard focus, and a
// change of it is painted at once, so held notes are let go without input.
TEST_F(FrameSteps, AFocusChangeIsPaintedWithTheWindowsFocus) {
    open();
    EXPECT_FALSE(window.painted.back().focused);
    for (const bool focused : {true, false}) {
        handler->set_focused(focused);
        EXPECT_EQ(tick(), Step::painted);
        EXPECT_EQ(window.painted.back().focused, focused);
        EXPECT_EQ(tick(), Step::idle);
        handler->set_focused(focused); // unchanged: nothing to paint
        EXPECT_EQ(tick(), Step::idle);
    }
}

// What the frames were handed, in order: texts, pastes ("paste:" and its
// text) and keys.
std::vector<std::string> handed(const std::vector<gui::RawInput>& frames) {
    std::vector<std::string> out;
    for (const gui::RawInput& f : frames)
        for (const gui::Event& e : f.events) {
            if (const auto* t = std::get_if<gui::event::Text>(&e))
                out.push_back(t->text);
            else if (const auto* p = std::get_if<gui::event::Paste>(&e))
                out.push_back("paste:" + p->text);
            else if (const auto* k = std::get_if<gui::event::KeyEvent>(&e))
                out.push_back(std::string(gui::key_name(k->key)));
        }
    return out;
}

using Painted = FramePort::Painted;

// A pass that copies `copied` (when given) and may keep input back for a
// pass at once after it.
Painted pass(const char* copied, bool input_left = false) {
    Painted p;
    if (copied != nullptr)
        p.copied = std::make_shared<const std::string>(copied);
    if (input_left) {
        p.repaint_after = 0.0;
        p.input_left = true;
    }
    return p;
}

// `n` passes that each keep input back, then `last`.
std::vector<Painted> passes_holding(std::size_t n, Painted last) {
    std::vector<Painted> out(n, pass(nullptr, true));
    out.push_back(std::move(last));
    return out;
}

const gui::Event ctrl_c = gui::event::KeyEvent{.key = gui::Key::C, .modifiers = {.ctrl = true}};
const gui::Event ctrl_x = gui::event::KeyEvent{.key = gui::Key::X, .modifiers = {.ctrl = true}};

// Events, then a paste whose read gives `read`, then more text: what the GUI
// is handed, as the passes go.
struct PasteCase {
    const char* what;
    std::vector<gui::Event> before;
    std::vector<Painted> passes;
    std::optional<std::string> read; // none: the owner never answers
    std::vector<std::string> want;
};

// A paste takes its place among the keys typed around it, however long its
// text takes to come: what is typed after it waits for it. A read that never
// ends lets the keys after it go on as a paste of nothing, once the wait is
// over.
TEST_F(FrameSteps, APasteKeepsItsPlaceAmongTheKeys) {
    open();
    auto first = std::make_shared<ClipboardRead>();
    handler->push(gui::event::Text{"a"});
    handler->push_paste(first);
    handler->push(gui::event::Text{"b"});
    EXPECT_EQ(tick(), Step::painted);
    EXPECT_EQ(handed(window.painted), (std::vector<std::string>{"a"}));
    EXPECT_EQ(tick(200ms), Step::idle) << "b waits for the paste";
    first->finish("XY");
    EXPECT_EQ(tick(), Step::painted);
    EXPECT_EQ(handed(window.painted), (std::vector<std::string>{"a", "paste:XY", "b"}));

    window.painted.clear();
    auto never = std::make_shared<ClipboardRead>();
    handler->push_paste(never);
    handler->push(gui::event::KeyEvent{gui::Key::Enter});
    EXPECT_EQ(tick(), Step::idle);
    EXPECT_EQ(tick(GuiWindowHandler::paste_wait - 100ms), Step::idle);
    EXPECT_EQ(tick(200ms), Step::painted);
    EXPECT_EQ(handed(window.painted), (std::vector<std::string>{"paste:", "Enter"}));
}

// A paste comes after every copy and cut asked for before it: it waits for
// the frames that take what came before it, also those the GUI holds input
// back for (however long they take: many keys typed at once), and a copy
// made there is what it pastes, whatever the read of the clipboard gave (it
// may have asked the clipboard's earlier owner) or however long it takes.
TEST_F(FrameSteps, APastePastesTheCopiesMadeBeforeIt) {
    const PasteCase cases[] = {
        {"a copy in the next frame", {ctrl_c}, {pass("new")}, "old", {"C", "paste:new", "b"}},
        {"a copy a frame later",
         {ctrl_c},
         {pass(nullptr, true), pass("new")},
         "old",
         {"C", "paste:new", "b"}},
        {"a copy, the owner silent",
         {ctrl_c},
         {pass("new")},
         std::nullopt,
         {"C", "paste:new", "b"}},
        {"a copy after frames longer than a paste's wait",
         {ctrl_c},
         passes_holding(GuiWindowHandler::paste_wait / 15ms + 20, pass("new")),
         "old",
         {"C", "paste:new", "b"}},
        {"a cut in the next frame", {ctrl_x}, {pass("cut")}, "old", {"X", "paste:cut", "b"}},
        {"text and no copy",
         {gui::event::Text{"a"}},
         {pass(nullptr)},
         "old",
         {"a", "paste:old", "b"}},
        {"nothing before it", {}, {}, "old", {"paste:old", "b"}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.painted.clear();
        window.script.assign(c.passes.begin(), c.passes.end());
        for (const gui::Event& e : c.before)
            handler->push(e);
        auto read = std::make_shared<ClipboardRead>();
        if (c.read)
            read->finish(*c.read);
        handler->push_paste(read);
        handler->push(gui::event::Text{"b"});
        while (!window.script.empty())
            tick();
        for (int i = 0; i < 4; ++i)
            tick();
        EXPECT_EQ(handed(window.painted), c.want);
    }

    // Typed while the program stood still, the GUI taking it over several
    // passes: a cut, text, a paste of what was cut, a copy of the whole
    // field and a paste of that.
    window.painted.clear();
    window.script = {pass(nullptr, true), pass("AbC", true), pass(nullptr), pass(nullptr, true),
                     pass("DAbC")};
    for (const char* t : {"A", "b", "C"})
        handler->push(gui::event::Text{t});
    handler->push(gui::event::KeyEvent{.key = gui::Key::Home, .modifiers = {.shift = true}});
    handler->push(ctrl_x);
    handler->push(gui::event::Text{"D"});
    auto first = std::make_shared<ClipboardRead>();
    handler->push_paste(first);
    handler->push(ctrl_c);
    auto second = std::make_shared<ClipboardRead>();
    handler->push_paste(second);
    first->finish("zzz");
    second->finish("zzz");
    for (int i = 0; i < 8; ++i)
        tick();
    EXPECT_EQ(handed(window.painted), (std::vector<std::string>{"A", "b", "C", "Home", "X", "D",
                                                                "paste:AbC", "C", "paste:DAbC"}));
}

// At the window's end the input on its way reaches the GUI at once, in
// order: a paste whose owner never answered pastes nothing, one whose read
// ended pastes its text, and a copy before it is still what it pastes, when
// the GUI holds input back for passes after it. Without a renderer
// nothing is painted, and a fault in a pass ends the frames quietly.
TEST_F(FrameSteps, TheWindowsEndHandsOnWhatWaits) {
    const PasteCase cases[] = {
        {"the owner silent", {gui::event::Text{"a"}}, {}, std::nullopt, {"a", "paste:", "b", "c"}},
        {"the read ended", {}, {}, "XY", {"paste:XY", "b", "c"}},
        {"a copy the GUI takes a pass later",
         {ctrl_c},
         passes_holding(1, pass("new")),
         std::nullopt,
         {"C", "paste:new", "b", "c"}},
        {"a paste the GUI holds back",
         {},
         passes_holding(3, pass(nullptr)),
         std::nullopt,
         {"paste:", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        open();
        window.painted.clear();
        for (const gui::Event& e : c.before)
            handler->push(e);
        window.script.assign(c.passes.begin(), c.passes.end());
        auto read = std::make_shared<ClipboardRead>();
        handler->push_paste(read);
        handler->push(gui::event::Text{"b"});
        handler->push(gui::event::Text{"c"});
        if (c.read)
            read->finish(*c.read);
        handler->close_fields();
        EXPECT_EQ(handed(window.painted), c.want);
        EXPECT_TRUE(window.script.empty());
        window.painted.clear();
        EXPECT_EQ(tick(), Step::idle) << "nothing is left";
        EXPECT_TRUE(window.painted.empty());
    }

    SetUp();
    open();
    window.painted.clear();
    handler->push_paste(std::make_shared<ClipboardRead>());
    handler->push(gui::event::Text{"b"});
    window.renderer = false;
    handler->close_fields();
    EXPECT_TRUE(window.painted.empty());
    window.renderer = true;
    window.throw_in_paint = true;
    handler->close_fields();
    EXPECT_TRUE(window.painted.empty());
}

// Closing the fields (at the window's end, or as it is hidden) ends with one
// frame of its own, after every frame that takes the input on its way: it
// takes the keyboard focus from the GUI's fields, with nothing else in it.
// Frames before it never do. The frames go on after it, and the next hiding
// closes the fields again; without a renderer nothing is painted.
TEST_F(FrameSteps, ClosingTheFieldsEndsWithAFrameThatTakesTheFocus) {
    const struct {
        const char* what;
        std::vector<gui::Event> events;
        bool paste = false;
    } cases[] = {
        {"nothing on its way", {}},
        {"keys on their way", {gui::event::Text{"a"}, gui::event::Text{"b"}}},
        {"keys behind a paste being read", {gui::event::Text{"c"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        open();
        if (c.paste)
            handler->push_paste(std::make_shared<ClipboardRead>());
        for (const gui::Event& e : c.events)
            handler->push(e);
        handler->close_fields();
        ASSERT_FALSE(window.painted.empty());
        const gui::RawInput& last = window.painted.back();
        EXPECT_TRUE(last.ending);
        EXPECT_TRUE(last.events.empty());
        window.painted.pop_back();
        for (const gui::RawInput& before : window.painted)
            EXPECT_FALSE(before.ending);
        EXPECT_EQ(handed(window.painted).size(), c.events.size() + (c.paste ? 1 : 0));

        window.painted.clear();
        handler->push(gui::event::Text{"d"});
        EXPECT_EQ(tick(), Step::painted);
        ASSERT_EQ(window.painted.size(), 1u);
        EXPECT_FALSE(window.painted[0].ending);
        EXPECT_EQ(handed(window.painted), std::vector<std::string>{"d"});
        handler->close_fields();
        ASSERT_EQ(window.painted.size(), 2u) << "closed again, in one frame";
        EXPECT_TRUE(window.painted[1].ending);
        window.painted.clear();
    }

    SetUp();
    open();
    window.painted.clear();
    window.renderer = false;
    handler->close_fields();
    EXPECT_TRUE(window.painted.empty());
}

// Keys compose only while a text field has them, which input on its way may
// change: a click, a key, a paste, or input the GUI holds back, but not the
// pointer's moves or the wheel.
TEST_F(FrameSteps, InputThatMayMoveTheFocusIsPending) {
    open();
    EXPECT_FALSE(handler->input_pending());
    handler->push(gui::event::PointerMoved{{5, 5}});
    handler->push(gui::event::Wheel{.delta = {0, 1}});
    handler->push(gui::event::PointerGone{});
    EXPECT_FALSE(handler->input_pending());
    const gui::Event pending[] = {
        gui::event::PointerButtonEvent{.pos = {5, 5}, .pressed = true},
        gui::event::KeyEvent{.key = gui::Key::Tab, .pressed = true},
        gui::event::Text{"a"},
    };
    for (const gui::Event& e : pending) {
        handler->push(e);
        EXPECT_TRUE(handler->input_pending());
        tick();
        EXPECT_FALSE(handler->input_pending());
    }
    handler->push_paste(std::make_shared<ClipboardRead>());
    EXPECT_TRUE(handler->input_pending()) << "a paste being read";
    handler->close_fields();
    EXPECT_FALSE(handler->input_pending());
    window.script = {pass(nullptr, true), pass(nullptr)};
    handler->push(gui::event::PointerMoved{{6, 6}});
    tick();
    EXPECT_TRUE(handler->input_pending()) << "input the GUI holds back";
    tick();
    EXPECT_FALSE(handler->input_pending());
}

} // namespace
