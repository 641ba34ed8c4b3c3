/*
 * Calls the module entry points directly on small test modules and checks what reaches the module
 * and what comes back. Probe records its calls and can throw on demand; the Entries fixture
 * creates a fresh one for each test and reaches into it through the opaque instance pointer.
 * Further modules cover specs that throw, contain a NUL or are built by two threads at once. The
 * last part checks the built-in function table and, at compile time, which modules count as having
 * screen entries.
 */
#include "kelvane_module/abi.hpp"

#include <kel_testing/alloc_trap.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kelvane_module {
namespace {

// A module whose every operation can be watched and made to throw.
class Probe : public Module {
public:
    // Static because the constructor reads it before a test has an instance to set it on. It
    // outlives each test, so whoever sets it must clear it again.
    static inline std::atomic<bool> throw_in_new{false};

    explicit Probe(float sample_rate) : rate(sample_rate) {
        if (throw_in_new)
            throw std::runtime_error("new");
    }
    // Destructors are noexcept by default, and the throw would then end the program before the
    // entry point could catch it.
    ~Probe() noexcept(false) {
        if (throw_in_free)
            throw std::runtime_error("free");
    }

    // The tests rely on these numbers: two inputs, two outputs, and defaults of 3 for param 0 and
    // 1 for param 1.
    static Spec spec() {
        return Spec("native/Probe")
            .input("A")
            .input("B")
            .output("X")
            .output("Y")
            .param(Param("P", 0, 10, 3))
            .param(Param::choice("Q", {"a", "b", "c"}, 1));
    }

    void tick(std::span<const float> in, std::span<float> out) {
        if (throw_in_tick.load(std::memory_order_relaxed))
            throw std::runtime_error("tick");
        // Counted after the throw above, so a tick that fails is not included.
        ticks.fetch_add(1, std::memory_order_relaxed);
        out[0] = in[0] + in[1];
        // Hands back the last value of param 0, so that a test can see in the output that
        // set_param() arrived.
        out[1] = last_value.load(std::memory_order_relaxed);
    }
    void set_param(std::uint32_t index, float value) {
        if (index == 0)
            last_value.store(value, std::memory_order_relaxed);
        // Counts each call, even for an index the spec does not have.
        params_seen.fetch_add(1, std::memory_order_relaxed);
    }
    void reset() { resets.fetch_add(1, std::memory_order_relaxed); }
    void connected(std::span<const bool> flags) { inputs.assign(flags.begin(), flags.end()); }
    std::optional<std::string> state() { return state_text; }
    void set_state(std::string_view text) { given_state = std::string(text); }
    std::optional<std::string> menu() { return menu_text; }
    void menu_choose(std::uint32_t id, float value) { chosen = {static_cast<float>(id), value}; }
    void midi(std::span<const std::uint8_t> message) {
        midi_bytes.assign(message.begin(), message.end());
    }

    float rate;
    bool throw_in_free = false;
    // The flag and counters that tick() and set_param() touch are atomic because
    // EditorCallsBesideTick runs the two on different threads.
    std::atomic<bool> throw_in_tick{false};
    std::atomic<int> ticks{0};
    std::atomic<int> resets{0};
    std::atomic<int> params_seen{0};
    std::atomic<float> last_value{0};
    std::vector<bool> inputs;
    std::optional<std::string> state_text;
    std::optional<std::string> given_state;
    std::optional<std::string> menu_text;
    std::array<float, 2> chosen{-1, -1};
    std::vector<std::uint8_t> midi_bytes;
};

using Entry = abi::Entries<Probe>;

class Entries : public ::testing::Test {
protected:
    void SetUp() override {
        Probe::throw_in_new = false;
        // A throw flag left set by an earlier test would make this return null, hence the reset
        // above.
        p = Entry::create(48000);
        ASSERT_NE(p, nullptr);
    }
    // Runs even when the assertion in SetUp() failed; p is null then, which destroy() accepts.
    void TearDown() override { Entry::destroy(p); }

    abi::Instance<Probe>& instance() { return *static_cast<abi::Instance<Probe>*>(p); }
    Probe& module() { return instance().inner.module; }
    // Makes one tick throw and checks that the entry point overwrites the 5s in the output with
    // zeros. The throw flag is cleared again, so any silence a test sees afterwards comes from the
    // instance's own failed mark and not from a new throw.
    void fail_a_tick() {
        module().throw_in_tick = true;
        std::array<float, 2> in{1, 2}, out{5, 5};
        Entry::tick(p, in.data(), out.data());
        EXPECT_EQ(out, (std::array<float, 2>{0, 0}));
        module().throw_in_tick = false;
    }

    void* p = nullptr;
};

TEST_F(Entries, NewStartsFromTheSpec) {
    const auto& inner = instance().inner;
    EXPECT_EQ(module().rate, 48000);
    EXPECT_EQ(inner.input_count, 2u);
    EXPECT_EQ(inner.output_count, 2u);
    EXPECT_EQ(Entry::get_param(p, 0), 3);
    EXPECT_EQ(Entry::get_param(p, 1), 1);
    EXPECT_FALSE(inner.failed);
    EXPECT_EQ(inner.kept_text, "");
    EXPECT_EQ(instance().screen, nullptr);
    EXPECT_FALSE(instance().screen_knobs);
}

TEST_F(Entries, TickAndParamsUseNoHeap) {
    std::array<float, 2> in{1, 2}, out{};
    EXPECT_NO_HEAP(Entry::set_param(p, 0, 7.5f));
    EXPECT_NO_HEAP(Entry::tick(p, in.data(), out.data()));
    // The first output is 1 + 2, the second the 7.5 just set on param 0.
    EXPECT_EQ(out, (std::array<float, 2>{3, 7.5f}));
    EXPECT_NO_HEAP(Entry::reset(p));
    float v = 0;
    EXPECT_NO_HEAP(v = Entry::get_param(p, 0));
    EXPECT_EQ(v, 7.5f);
    // Throwing an exception may itself allocate, so the failing tick stays outside the heap
    // checks; only the silent ticks that follow are held to them.
    fail_a_tick();
    EXPECT_NO_HEAP(Entry::tick(p, in.data(), out.data()));
}

TEST_F(Entries, GetParamPastTheCountIsZero) {
    EXPECT_EQ(Entry::get_param(p, 2), 0.0f);
    EXPECT_EQ(Entry::get_param(p, 0xFFFFFFFF), 0.0f);
    Entry::set_param(p, 5, 1); // stored nowhere, still handed to the module
    EXPECT_EQ(module().params_seen, 1);
    EXPECT_EQ(Entry::get_param(p, 5), 0.0f);
}

TEST_F(Entries, SetParamStoresValuesThatAreNotFinite) {
    // Param 1 has three labels and so a range of 0 to 2, yet infinity comes back as it was given:
    // the entry point does not clamp.
    Entry::set_param(p, 1, INFINITY);
    EXPECT_EQ(Entry::get_param(p, 1), INFINITY);
    Entry::set_param(p, 1, NAN);
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(Entry::get_param(p, 1)));
}

TEST_F(Entries, AFailedTickSilencesForGood) {
    fail_a_tick();
    EXPECT_TRUE(instance().inner.failed);
    // The output alone would not show whether the module still ran, so the counter is compared
    // before and after the next tick.
    const int ticks = module().ticks;
    std::array<float, 2> in{1, 2}, out{9, 9};
    Entry::reset(p);
    Entry::tick(p, in.data(), out.data());
    EXPECT_EQ(out, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(module().ticks, ticks);
    EXPECT_EQ(module().resets, 0);

    // Values are still stored, but the module does not see them.
    Entry::set_param(p, 0, 4);
    EXPECT_EQ(Entry::get_param(p, 0), 4);
    EXPECT_EQ(module().params_seen, 0);

    // With texts to give, the null results below can only come from the failed mark.
    module().state_text = "s";
    module().menu_text = "[]";
    EXPECT_EQ(Entry::get_state(p), nullptr);
    EXPECT_EQ(Entry::menu(p), nullptr);
    Entry::set_state(p, "x");
    EXPECT_FALSE(module().given_state);
    const std::uint8_t flags[] = {1, 1};
    Entry::connected(p, flags, 2);
    EXPECT_TRUE(module().inputs.empty());
    Entry::menu_choose(p, 1, 1);
    EXPECT_EQ(module().chosen[0], -1);
}

// Flags past the given count read as false, flags past the module's two inputs are ignored, and
// any non-zero byte, such as the 7, means connected.
TEST_F(Entries, ConnectedReadsOnlyTheInputsThereAre) {
    const struct {
        std::vector<std::uint8_t> flags;
        std::uint32_t count;
        std::vector<bool> seen;
    } cases[] = {
        {{}, 0, {false, false}},
        {{7}, 1, {true, false}},
        {{0, 1}, 2, {false, true}},
        {{1, 1, 1, 1}, 4, {true, true}},
    };
    for (const auto& c : cases) {
        // With a count of zero the entry point gets a null pointer, which it must not read.
        Entry::connected(p, c.count ? c.flags.data() : nullptr, c.count);
        EXPECT_EQ(module().inputs, c.seen) << c.count;
    }
}

TEST_F(Entries, TextsLeaveThroughOneKeptSlot) {
    EXPECT_EQ(Entry::get_state(p), nullptr);
    EXPECT_EQ(Entry::menu(p), nullptr);

    // The explicit length keeps the part after the NUL; without it the string would end at "st".
    module().state_text = std::string("st\0ate", 6);
    const char* state = Entry::get_state(p);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state, "state");

    // No text keeps the string handed out before.
    EXPECT_EQ(Entry::menu(p), nullptr);
    EXPECT_STREQ(state, "state");

    module().menu_text = R"([{"kind": "item"}])";
    // This text takes the place of the one in the slot, so the pointer in state must not be read
    // from here on.
    EXPECT_STREQ(Entry::menu(p), R"([{"kind": "item"}])");
    EXPECT_EQ(instance().inner.kept_text, R"([{"kind": "item"}])");
}

TEST(Give, StripsNulsAndReleasesThePreviousString) {
    std::string kept;
    EXPECT_EQ(abi::give(kept, std::nullopt), nullptr);
    // A hundred characters are more than the common library strings hold inside the object, so the
    // text occupies a heap block whose release can be counted below.
    const std::string long_text(100, 'x');
    const char* first = abi::give(kept, long_text);
    EXPECT_EQ(first, kept.c_str());
    EXPECT_EQ(kept, long_text);

    kel_testing::AudioPathScope scope;
    const char* second = abi::give(kept, std::string("a\0b\0", 4));
    EXPECT_STREQ(second, "ab");
    // Replacing the long text must free its block. Merely assigning the short text into the old
    // string could keep the block, and no free would be seen.
    EXPECT_GE(scope.frees(), 1u);
    // Having no text to give returns null but leaves the kept string alone, so a pointer handed
    // out earlier stays readable.
    EXPECT_EQ(abi::give(kept, std::nullopt), nullptr);
    EXPECT_EQ(kept, "ab");
}

TEST_F(Entries, SetStateReadsLossyUtf8) {
    Entry::set_state(p, nullptr);
    // A null text is not passed on as an empty one: the module is not called at all.
    EXPECT_FALSE(module().given_state);
    // The byte 0xFF never occurs in UTF-8, so it is replaced by U+FFFD, the three bytes EF BF BD.
    Entry::set_state(p, "a\xFFz");
    EXPECT_EQ(module().given_state, "a\xEF\xBF\xBDz");
}

TEST_F(Entries, MenuChoiceAndMidiReachTheModule) {
    Entry::menu_choose(p, 3, 0.25f);
    EXPECT_EQ(module().chosen, (std::array<float, 2>{3, 0.25f}));
    const std::uint8_t note[] = {0x90, 60, 100};
    Entry::midi(p, note, 3);
    EXPECT_EQ(module().midi_bytes, (std::vector<std::uint8_t>{0x90, 60, 100}));
}

// The screen answers 7 for knob 0, throws for knob 1 and has no value for knob 2. Once
// screen_knobs is set, the last two both read as NaN, and the stored 1 of param 1 is not used in
// place of the missing answer.
TEST_F(Entries, GetParamAsksTheScreenThatTurnsTheKnobs) {
    struct KnobScreen : panel::Screen {
        void draw(panel::Drawing&) override {}
        bool pointer(const panel::PointerEvent&) override { return false; }
        std::optional<float> knob(std::size_t index) override {
            if (index == 1)
                throw std::runtime_error("knob");
            return index == 0 ? std::optional<float>(7) : std::nullopt;
        }
    };
    instance().screen = std::make_shared<KnobScreen>();
    EXPECT_EQ(Entry::get_param(p, 0), 3); // not asked without screen_knobs
    instance().screen_knobs = true;
    EXPECT_EQ(Entry::get_param(p, 0), 7);
    EXPECT_TRUE(std::isnan(Entry::get_param(p, 1)));
    EXPECT_TRUE(std::isnan(Entry::get_param(p, 2)));
}

TEST(EntriesFaults, NewThatThrowsGivesNull) {
    Probe::throw_in_new = true;
    EXPECT_EQ(Entry::create(48000), nullptr);
    // The flag is shared by every Probe, so leaving it set would break later tests that create one
    // without the fixture.
    Probe::throw_in_new = false;
}

TEST(EntriesFaults, FreeSwallowsAThrowAndNullIsNothing) {
    void* p = Entry::create(44100);
    ASSERT_NE(p, nullptr);
    static_cast<abi::Instance<Probe>*>(p)->inner.module.throw_in_free = true;
    // The destructor throws here, and the test passes only if the exception does not leave
    // destroy().
    Entry::destroy(p); // leak and sanitizer builds catch a missed release
    Entry::destroy(nullptr);
}

TEST(EntriesFaults, ANullInstanceIsLeftAlone) {
    float out = 5;
    Entry::tick(nullptr, nullptr, &out);
    Entry::set_param(nullptr, 0, 1);
    Entry::reset(nullptr);
    Entry::connected(nullptr, nullptr, 0);
    Entry::set_state(nullptr, "x");
    Entry::menu_choose(nullptr, 0, 0);
    Entry::midi(nullptr, nullptr, 0);
    EXPECT_EQ(Entry::get_param(nullptr, 0), 0.0f);
    EXPECT_EQ(Entry::get_state(nullptr), nullptr);
    EXPECT_EQ(Entry::menu(nullptr), nullptr);
    // With no instance the output is not touched, unlike after a failed tick, which writes zeros.
    EXPECT_EQ(out, 5);
}

// A base for the spec tests: a derived struct hides spec() with its own static function and
// inherits the rest.
struct ThrowingSpec : Module {
    explicit ThrowingSpec(float) {}
    static Spec spec() { throw std::runtime_error("spec"); }
    void tick(std::span<const float>, std::span<float>) {}
    void set_param(std::uint32_t, float) {}
    void reset() {}
};

struct NulInName : ThrowingSpec {
    using ThrowingSpec::ThrowingSpec;
    // The 11 counts the 7 characters of "native/" and the 4 of "N\0ul"; without a length the name
    // would stop at the NUL.
    static Spec spec() { return Spec(std::string("native/N\0ul", 11)).input("I"); }
};

TEST(SpecEntry, AThrowingSpecGivesEmptyObjectAndNoInstance) {
    EXPECT_STREQ(abi::Entries<ThrowingSpec>::spec(), "{}");
    // The constructor of this module does not throw, so the null shows that create() needs a
    // working spec.
    EXPECT_EQ(abi::Entries<ThrowingSpec>::create(48000), nullptr);
}

TEST(SpecEntry, ANulInTheSpecIsEscapedAndTheTextIsKept) {
    const char* text = abi::Entries<NulInName>::spec();
    EXPECT_EQ(std::string(text), NulInName::spec().to_json());
    EXPECT_NE(std::string(text).find("native/N\\u0000ul"), std::string::npos);
    // Compares the pointers, not the characters: a second call must return the same kept text.
    EXPECT_EQ(abi::Entries<NulInName>::spec(), text);
}

struct Counted : ThrowingSpec {
    using ThrowingSpec::ThrowingSpec;
    static inline std::atomic<int> built{0};
    static Spec spec() {
        built.fetch_add(1);
        // Keeps the first build running long enough for the other thread to call spec() in the
        // meantime, which is the case the test is after.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Spec("native/Counted");
    }
};

// Both threads wait on one flag so that their first calls fall close together. The count of 1
// holds only while no other test asks for the spec of Counted, as the text is built once for the
// whole process.
TEST(SpecEntry, TwoFirstCallsBuildOnce) {
    std::atomic<bool> go{false};
    const char* texts[2] = {};
    std::thread a([&] {
        while (!go)
            std::this_thread::yield();
        texts[0] = abi::Entries<Counted>::spec();
    });
    std::thread b([&] {
        while (!go)
            std::this_thread::yield();
        texts[1] = abi::Entries<Counted>::spec();
    });
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(Counted::built, 1);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_STREQ(texts[0], Spec("native/Counted").to_json().c_str());
}

TEST(EntriesThreads, EditorCallsBesideTick) {
    // Runs under ThreadSanitizer too: knob values cross threads without locks.
    void* p = Entry::create(48000);
    ASSERT_NE(p, nullptr);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::array<float, 2> in{1, 1}, out{};
        for (int i = 0; i < 20000; ++i)
            Entry::tick(p, in.data(), out.data());
        done = true;
    });
    float seen = 0;
    // Keeps storing and reading values until the audio thread has finished its 20000 ticks, so
    // that the calls overlap.
    for (std::uint32_t i = 0; !done; ++i) {
        Entry::set_param(p, 0, static_cast<float>(i % 10));
        seen += Entry::get_param(p, 0) + Entry::get_param(p, 1);
    }
    audio.join();
    // The values read are 0 to 9 or the defaults 3 and 1, so the sum cannot be negative.
    EXPECT_GE(seen, 0);
    Entry::destroy(p);
}

namespace built_in_probe {
// Inside a namespace of their own, the entry points have names that the test below can compare
// with the table's slots.
KELVANE_MODULE_ENTRY_POINTS(Probe)
}

TEST(BuiltIn, FillsTheFourteenSlotsAndLeavesTheScreenSlotsNull) {
    kelvane_built_in_table table;
    // Filled with a non-zero pattern first, so that a slot the function forgets cannot pass for
    // one it set to null.
    std::memset(&table, 0xAB, sizeof table);
    kelvane_built_in_table& filled = built_in_probe::kelvane_built_in(table);
    EXPECT_EQ(&filled, &table);
    EXPECT_EQ(table.abi, &abi::kelvane_module_abi);
    EXPECT_EQ(table.abi(), 1u);
    EXPECT_EQ(table.spec, built_in_probe::kelvane_module_spec);
    EXPECT_EQ(table.new_instance, built_in_probe::kelvane_module_new);
    EXPECT_EQ(table.free_instance, built_in_probe::kelvane_module_free);
    EXPECT_EQ(table.set_param, built_in_probe::kelvane_module_set_param);
    EXPECT_EQ(table.reset, built_in_probe::kelvane_module_reset);
    EXPECT_EQ(table.tick, built_in_probe::kelvane_module_tick);
    EXPECT_EQ(table.connected, built_in_probe::kelvane_module_connected);
    EXPECT_EQ(table.midi, built_in_probe::kelvane_module_midi);
    EXPECT_EQ(table.get_param, built_in_probe::kelvane_module_get_param);
    EXPECT_EQ(table.get_state, built_in_probe::kelvane_module_get_state);
    EXPECT_EQ(table.set_state, built_in_probe::kelvane_module_set_state);
    EXPECT_EQ(table.menu, built_in_probe::kelvane_module_menu);
    EXPECT_EQ(table.menu_choose, built_in_probe::kelvane_module_menu_choose);
    EXPECT_EQ(table.panel, nullptr);
    EXPECT_EQ(table.art, nullptr);
    EXPECT_EQ(table.lights, nullptr);
    EXPECT_EQ(table.draw, nullptr);
    EXPECT_EQ(table.pointer, nullptr);
    EXPECT_EQ(table.screen_knobs, nullptr);

    // Goes through the table alone, as a host would, to show that the slots work together on one
    // instance.
    void* p = table.new_instance(48000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(table.get_param(p, 0), 3);
    table.free_instance(p);
}

// What decides between the library's two export macros: a class's own
// panel, lights or screen.
struct Plain : Module {
    explicit Plain(float) {}
    static Spec spec() { return Spec("native/Plain"); }
    void tick(std::span<const float>, std::span<float>) {}
    void set_param(std::uint32_t, float) {}
    void reset() {}
};
struct WithPanel : Plain {
    using Plain::Plain;
    static std::optional<panel::Panel> panel() { return panel::Panel(255, 60); }
};
struct WithLights : Plain {
    using Plain::Plain;
    std::uint32_t lights(std::span<float>) { return 1; }
};
struct WithScreen : Plain {
    using Plain::Plain;
    // Returning null does not matter for the checks below: it is declaring the function that
    // counts, not what it gives back.
    std::shared_ptr<panel::Screen> screen() { return nullptr; }
};
static_assert(!abi::has_screen_entries<Plain>());
// Probe has state, menu and midi functions of its own, and none of these calls for screen entries.
static_assert(!abi::has_screen_entries<Probe>());
static_assert(abi::has_screen_entries<WithPanel>());
static_assert(abi::has_screen_entries<WithLights>());
static_assert(abi::has_screen_entries<WithScreen>());

} // namespace
} // namespace kelvane_module
