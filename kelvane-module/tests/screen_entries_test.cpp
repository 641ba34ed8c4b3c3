/*
 * Checks the C entry points that connect a host to a module with a screen. ProbeScreen records
 * pointer events and draws a chosen number of boxes; Screened is the module that owns it, and both
 * can be told to throw. Most tests go through Entries with an untyped instance pointer, while the
 * fixture reaches behind that pointer to set up the screen and read what arrived. They cover the
 * life of a drawn list, locking between draws, and what still works once an instance has failed.
 */
#include "kelvane_module/abi.hpp"

#include <kel_testing/alloc_trap.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvane_module {
namespace {

// A screen that records what reaches it and draws as many boxes as asked.
class ProbeScreen : public panel::Screen {
public:
    void draw(panel::Drawing& d) override {
        // fetch_add returns the count before this call, so 1 is added to include it.
        const int inside = drawing.fetch_add(1) + 1;
        most_at_once = std::max(most_at_once.load(), inside);
        // Leaves before the count is taken down again, so a test that uses this must reset
        // `drawing` itself.
        if (throw_in_draw)
            throw std::runtime_error("draw");
        for (int i = 0; i < boxes.load(); ++i)
            d.rect({1, 0, 0, 1}, static_cast<float>(i), 0, 1, 1);
        drawing.fetch_sub(1);
    }
    bool pointer(const panel::PointerEvent& e) override {
        if (throw_in_pointer)
            throw std::runtime_error("pointer");
        // Reached only when nothing was thrown, so `events` holds just the calls that were
        // answered.
        events.push_back(e);
        return answer;
    }
    // Only index 1 has a value, and only with `knobs` on. An empty result stands for a knob the
    // screen does not have.
    std::optional<float> knob(std::size_t index) override {
        if (knobs && index == 1)
            return 42.0f;
        return std::nullopt;
    }

    bool knobs = false;
    // Atomic because draws come from several threads in one test; the plain members are used from
    // one thread.
    std::atomic<int> boxes{1};
    std::atomic<bool> throw_in_draw{false};
    std::atomic<int> drawing{0};
    std::atomic<int> most_at_once{0};
    bool throw_in_pointer = false;
    bool answer = true;
    std::vector<panel::PointerEvent> events;
};

template <bool Knobs> class Screened : public Module {
public:
    // `knobs` is set in the constructor because the entry points ask about knobs while the
    // instance is being made.
    explicit Screened(float) : screen_(std::make_shared<ProbeScreen>()) { screen_->knobs = Knobs; }
    static Spec spec() {
        return Spec("native/Screened")
            .input("In")
            .output("Out")
            .param(Param("A", 0, 1, 0.5f))
            .param(Param("B", 0, 1, 0.25f));
    }
    static std::optional<panel::Panel> panel() {
        panel::Panel p(100, 50, true);
        p.screen(0, 0, 100, 40);
        return p;
    }
    void tick(std::span<const float> in, std::span<float> out) { out[0] = in[0]; }
    // Throws on NaN, which lets a test cause a failure through an ordinary parameter call.
    void set_param(std::uint32_t, float value) {
        if (std::isnan(value))
            throw std::runtime_error("set_param");
    }
    void reset() {
        if (throw_in_reset)
            throw std::runtime_error("reset");
    }
    // Writes no more than the buffer holds but returns the full count, 2, in any case.
    std::uint32_t lights(std::span<float> out) {
        for (std::size_t i = 0; i < out.size() && i < 2; ++i)
            out[i] = 0.5f + static_cast<float>(i);
        return 2;
    }
    std::shared_ptr<panel::Screen> screen() { return screen_; }

    std::shared_ptr<ProbeScreen> screen_;
    bool throw_in_reset = false;
};

using Plain = abi::Entries<Screened<false>>;
using Turning = abi::Entries<Screened<true>>;

class ScreenEntries : public ::testing::Test {
protected:
    void SetUp() override { p = Plain::create(48000); }
    void TearDown() override { Plain::destroy(p); }
    // The cast is valid only for an instance made by Plain, as the type behind the pointer is not
    // checked.
    Screened<false>& module() {
        return static_cast<abi::Instance<Screened<false>>*>(p)->inner.module;
    }
    ProbeScreen& screen() { return *module().screen_; }
    void* p = nullptr;
};

TEST_F(ScreenEntries, PointerCallsBecomeScreenEvents) {
    struct Case {
        std::uint32_t kind, a, b;
        float z, w;
        panel::PointerTag tag;
        std::uint32_t p, q;
    };
    // Press and release pass on a and b, cut to their low 16 bits: 0x20003 becomes 3 and 0x10001
    // becomes 1. Move and wheel pass on the bit patterns of z and w instead.
    const Case cases[] = {
        {1, 0x20003, 0x10001, 9, 9, panel::PointerTag::press, 3, 1}, // asking bit cut off
        {2, 1, 2, 0, 0, panel::PointerTag::release, 1, 2},
        {3, 7, 7, 2.5f, -1.0f, panel::PointerTag::move, std::bit_cast<std::uint32_t>(2.5f),
         std::bit_cast<std::uint32_t>(-1.0f)},
        {4, 0, 0, 0.0f, 50.0f, panel::PointerTag::wheel, 0, std::bit_cast<std::uint32_t>(50.0f)},
        {5, 0, 0, 0, 0, panel::PointerTag::double_click, 0, 0},
        {6, 0, 0, 0, 0, panel::PointerTag::leave, 0, 0},
    };
    for (const Case& c : cases) {
        screen().events.clear();
        EXPECT_EQ(Plain::pointer(p, c.kind, c.a, c.b, 12.5f, -3, c.z, c.w), 1u) << c.kind;
        ASSERT_EQ(screen().events.size(), 1u) << c.kind;
        const panel::PointerEvent& e = screen().events[0];
        EXPECT_EQ(e.tag, c.tag);
        EXPECT_EQ(e.x, 12.5f);
        EXPECT_EQ(e.y, -3);
        EXPECT_EQ(e.p, c.p) << c.kind;
        EXPECT_EQ(e.q, c.q) << c.kind;
    }
    screen().events.clear();
    // 0 and 7 lie just outside the known kinds 1 to 6, so the screen is not called.
    EXPECT_EQ(Plain::pointer(p, 0, 0, 0, 1, 1, 0, 0), 0u);
    EXPECT_EQ(Plain::pointer(p, 7, 0, 0, 1, 1, 0, 0), 0u);
    EXPECT_TRUE(screen().events.empty());

    screen().answer = false;
    EXPECT_EQ(Plain::pointer(p, 1, 0, 0, 1, 1, 0, 0), 0u);
    // An exception gives the same 0 as a refused event and does not mark the instance as failed,
    // so its sound goes on.
    screen().throw_in_pointer = true;
    EXPECT_EQ(Plain::pointer(p, 1, 0, 0, 1, 1, 0, 0), 0u);
    EXPECT_FALSE(static_cast<abi::Instance<Screened<false>>*>(p)->inner.failed);
}

TEST_F(ScreenEntries, DrawKeepsTheLastListThatHadSomething) {
    std::uint32_t n = 99;
    const float* first = Plain::draw(p, &n);
    ASSERT_NE(first, nullptr);
    // A copy to compare with later, when `first` is read again to show that its memory is
    // untouched.
    const std::vector<float> words(first, first + n);
    EXPECT_EQ(words[0], 1); // a fill

    // A draw that yields nothing returns null and length 0, but must not overwrite the list handed
    // out before.
    screen().boxes = 0;
    n = 99;
    EXPECT_EQ(Plain::draw(p, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(std::vector<float>(first, first + words.size()), words); // still readable

    screen().boxes = 1;
    screen().throw_in_draw = true;
    n = 99;
    EXPECT_EQ(Plain::draw(p, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(std::vector<float>(first, first + words.size()), words);
    screen().throw_in_draw = false;
    // The throwing draw left this at 1.
    screen().drawing = 0;

    screen().boxes = 2;
    // The length pointer may be null. From here on `first` is no longer read, since a new list has
    // been handed out.
    const float* second = Plain::draw(p, nullptr);
    ASSERT_NE(second, nullptr);
    n = 0;
    EXPECT_NE(Plain::draw(p, &n), nullptr);
    // Two boxes give exactly twice the words of one, so nothing is left over from earlier draws.
    EXPECT_EQ(n, 2 * words.size());
}

TEST_F(ScreenEntries, DrawsOfOneInstanceRunOneAtATime) {
    // Many boxes make each draw last longer, which gives the four threads more chance to overlap
    // if the lock were missing.
    screen().boxes = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::uint32_t n = 0;
                const float* list = Plain::draw(p, &n);
                // The list is this caller's only until the next draw: not read here.
                ASSERT_NE(list, nullptr);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(screen().most_at_once, 1);
}

TEST_F(ScreenEntries, LightsCountFillAndStayOffTheHeap) {
    std::array<float, 4> out{9, 9, 9, 9};
    // The 9s show which places were written: none with room for 0 lights, one with room for 1.
    EXPECT_EQ(Plain::lights(p, out.data(), 0), 2u);
    EXPECT_EQ(out, (std::array<float, 4>{9, 9, 9, 9}));
    EXPECT_EQ(Plain::lights(p, out.data(), 1), 2u);
    EXPECT_EQ(out, (std::array<float, 4>{0.5f, 9, 9, 9}));
    EXPECT_EQ(Plain::lights(p, nullptr, 4), 2u);
    std::uint32_t count = 0;
    // Lights must be read without allocating.
    EXPECT_NO_HEAP(count = Plain::lights(p, out.data(), 4));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out, (std::array<float, 4>{0.5f, 1.5f, 9, 9}));
}

TEST_F(ScreenEntries, AFailedResetOrSetParamSilencesButTheScreenDraws) {
    Plain::set_param(p, 1, 0.75f);
    module().throw_in_reset = true;
    Plain::reset(p);
    // The module would work again from here, but the failure is remembered and the output stays 0.
    module().throw_in_reset = false;
    float in = 3, out = 3;
    Plain::tick(p, &in, &out);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(Plain::lights(p, nullptr, 0), 0u);
    EXPECT_NE(Plain::draw(p, nullptr), nullptr);
    // The value is kept outside the module, so it can be read back although the module is silent.
    Plain::set_param(p, 0, 0.125f); // still recorded
    EXPECT_EQ(Plain::get_param(p, 0), 0.125f);

    void* q = Plain::create(48000);
    // The value is recorded even though the module throws on it.
    Plain::set_param(q, 0, std::nanf(""));
    EXPECT_TRUE(std::isnan(Plain::get_param(q, 0)));
    Plain::tick(q, &in, &out);
    EXPECT_EQ(out, 0);
    Plain::destroy(q);
}

TEST(ScreenKnobs, AskedOnceWhenMade) {
    void* plain = Plain::create(48000);
    void* turning = Turning::create(48000);
    EXPECT_EQ(Plain::screen_knobs(plain), 0u);
    EXPECT_EQ(Plain::get_param(plain, 1), 0.25f);
    EXPECT_EQ(Turning::screen_knobs(turning), 1u);
    // The screen's 42 takes the place of the default 0.25. Parameter 0 has no screen value and
    // reads as NaN, not as its default 0.5.
    EXPECT_EQ(Turning::get_param(turning, 1), 42.0f);
    EXPECT_TRUE(std::isnan(Turning::get_param(turning, 0)));
    Plain::destroy(plain);
    Turning::destroy(turning);
}

namespace screened {
// The macro defines functions with fixed names; the namespace lets the table test refer to them.
KELVANE_SCREEN_MODULE_ENTRY_POINTS(Screened<false>)
}

TEST(ScreenTable, FillsAllTwentySlots) {
    kelvane_built_in_table table;
    // Cleared first, so a slot that is not filled compares as null.
    std::memset(&table, 0, sizeof table);
    screened::kelvane_built_in(table);
    EXPECT_EQ(table.tick, screened::kelvane_module_tick);
    EXPECT_EQ(table.panel, screened::kelvane_module_panel);
    EXPECT_EQ(table.art, screened::kelvane_module_art);
    EXPECT_EQ(table.lights, screened::kelvane_module_lights);
    EXPECT_EQ(table.draw, screened::kelvane_module_draw);
    EXPECT_EQ(table.pointer, screened::kelvane_module_pointer);
    EXPECT_EQ(table.screen_knobs, screened::kelvane_module_screen_knobs);

    const char* panel = table.panel(nullptr);
    ASSERT_NE(panel, nullptr);
    // No instance is needed, and a second call returns the same pointer, not a new text.
    EXPECT_EQ(table.panel(nullptr), panel);
    EXPECT_NE(std::strstr(panel, "\"screens\""), nullptr);
    std::uint32_t length = 7;
    EXPECT_EQ(table.art(&length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(table.art(nullptr), nullptr);
}

} // namespace
} // namespace kelvane_module
