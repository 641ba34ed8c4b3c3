/*
 * Drives fixture libraries through the host's module wrapper and looks at what reached the library
 * by calling its exported functions directly. Made builds the chain from fixture to kind to
 * module, and the tests then compare the wrapper's answers with the library's own record of
 * inputs, knobs, state and MIDI.
 */
#include "support.hpp"

#include "native_host/module.hpp"
#include "native_host/native.hpp"

#include <kel_testing/alloc_trap.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace native_host {
namespace {

// A kind made from a fixture variant, and one module of it.
struct Made {
    // Members are destroyed in reverse order, so the module goes before the kind and the fixture
    // it came from. native points into module without owning it and dangles once module is reset.
    native_test::Fixture fixture;
    std::shared_ptr<Native> kind;
    rovivev::module::Box module;
    NativeModule* native = nullptr;

    explicit Made(const char* variant = "fixture", std::uint32_t lights = 2) : fixture(variant) {
        fixture.config().lights = lights;
        kind = native_of(fixture.library, std::nullopt, false).value();
        module = kind->create(rovivev::Context(44100.0f));
        native = dynamic_cast<NativeModule*>(module.get());
    }
    void* instance() const {
        // The instance is the one the view reaches; the module keeps it private.
        void* out = nullptr;
        with_view(native->view(), Wait::yes, [&](const Instance& i) { out = i.handle(); });
        return out;
    }
};

TEST(NativeModule, KeyboardFeedsUnpatchedInputs) {
    Made m;
    ASSERT_TRUE(m.native);
    void* instance = m.instance();
    EXPECT_EQ(m.native->n_in(), 5u);
    EXPECT_EQ(m.native->n_out(), 2u);
    EXPECT_FLOAT_EQ(m.fixture.symbol<float(void*)>("fixture_rate")(instance), 44100.0f);

    rovivev::Context ctx(44100.0f);
    ctx.pitch = 0.0f;
    ctx.gate = 1.0f;
    // The 3.0 for V/Oct stands in for a stale cable value: with no cable set, the key's pitch has
    // to replace it.
    const float in[5] = {0.5f, 3.0f, 0.0f, 0.0f, 0.0f};
    float out[2] = {};
    m.native->tick(in, out, ctx);
    const float* seen = m.fixture.last_inputs(instance);
    EXPECT_EQ(seen[0], 0.5f);
    EXPECT_FLOAT_EQ(seen[1], 0.33333334f); // V/Oct: the key, not the cable value
    EXPECT_EQ(seen[2], 10.0f);             // Gate held
    EXPECT_EQ(out[0], 0.5f);

    // A cable into V/Oct: its value passes unchanged; the gate still follows the key.
    const bool cables[5] = {true, true, false, false, false};
    m.native->set_connected(cables);
    ctx.gate = 0.0f;
    m.native->tick(in, out, ctx);
    seen = m.fixture.last_inputs(instance);
    EXPECT_EQ(seen[1], 3.0f);
    EXPECT_EQ(seen[2], 0.0f);

    // Keyboard inputs count as connected even without a cable.
    EXPECT_EQ(m.fixture.connected(instance), (std::vector<std::uint8_t>{1, 1, 1, 0, 0}));

    // Fewer values than inputs: the rest keep their last value.
    const float two[2] = {0.25f, 0.0f};
    m.native->tick(std::span<const float>(two, 2), out, ctx);
    EXPECT_EQ(m.fixture.last_inputs(instance)[0], 0.25f);
}

TEST(NativeModule, KnobsTextAndMidi) {
    Made m;
    void* instance = m.instance();
    m.native->set_param(0, 2.0f);
    m.native->set_param(3, 9.0f); // past the knob count: ignored
    EXPECT_EQ(
        m.fixture.symbol<float(void*, std::uint32_t)>("kelvane_module_get_param")(instance, 0),
        2.0f);
    // A C string would end at the NUL and arrive as "a", so such a text isn't passed on and the
    // state stays null. The return value is the same as for a text that is kept, so it doesn't
    // tell the two apart.
    EXPECT_EQ(m.native->set_text(std::string_view("a\0b", 3)), std::nullopt);
    EXPECT_EQ(m.fixture.symbol<const char*(void*)>("kelvane_module_get_state")(instance), nullptr);
    EXPECT_EQ(m.native->set_text("kept"), std::nullopt);
    EXPECT_STREQ(m.fixture.symbol<const char*(void*)>("kelvane_module_get_state")(instance),
                 "kept");

    ASSERT_TRUE(m.native->takes_midi());
    const std::uint8_t note[3] = {0x90, 60, 100};
    m.native->midi(note);
    EXPECT_EQ(m.fixture.midi_messages(instance), 1u);

    Made deaf("fixture_deaf");
    EXPECT_FALSE(deaf.native->takes_midi());
    deaf.native->midi(note);
    EXPECT_EQ(deaf.fixture.midi_messages(deaf.instance()), 0u);
}

TEST(NativeModule, LightsAreCountedCappedAndClamped) {
    Made many("fixture", 5000);
    EXPECT_EQ(many.native->n_lights(), 1024u);
    Made five("fixture", 5);
    ASSERT_EQ(five.native->n_lights(), 5u);
    // Starting at -1, which is outside the clamped range, makes a slot that lights() skipped show
    // up.
    std::vector<float> room(5, -1.0f);
    five.native->lights(room);
    EXPECT_EQ(room, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 0.25f}));
}

TEST(NativeModule, ViewsAreNumberedOnceAndDropped) {
    Made a;
    Made b;
    EXPECT_NE(a.native->view(), 0u);
    EXPECT_NE(a.native->view(), b.native->view());
    Made minimal("fixture_minimal");
    // Zero means that the module has no view, so real view numbers start above it.
    EXPECT_EQ(minimal.native->view(), 0u);
    EXPECT_EQ(minimal.native->n_lights(), 1u);

    // The number is saved first because native is gone after the reset. It then has to stop
    // working, and the next module gets a higher number, so an old number can't reach a newer
    // module.
    const std::uint64_t view = a.native->view();
    const long frees = a.fixture.frees();
    a.module.reset();
    EXPECT_EQ(a.fixture.frees(), frees + 1);
    EXPECT_FALSE(takes_pointer(view));
    Made c;
    EXPECT_GT(c.native->view(), b.native->view());
}

TEST(NativeModule, NoModuleWithoutAnInstance) {
    native_test::Fixture f;
    auto kind = native_of(f.library, std::nullopt, false).value();
    // Set after the kind is made, so it is create that meets the failure; it returns a null
    // module, not a wrapper around a null instance.
    f.config().null_new = 1;
    EXPECT_EQ(kind->create(rovivev::Context(48000.0f)), nullptr);
}

TEST(NativeModule, AudioThreadCallsUseNoHeap) {
    Made m;
    rovivev::Context ctx(48000.0f);
    const float in[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    float out[2] = {};
    std::vector<float> lights(2);
    const std::uint8_t note[3] = {0x80, 60, 0};
    // The buffers are allocated before these checks. An allocation on the audio thread may wait
    // for a lock and miss the block's deadline, so these five calls must do without.
    EXPECT_NO_HEAP(m.native->tick(in, out, ctx));
    EXPECT_NO_HEAP(m.native->set_param(0, 0.5f));
    EXPECT_NO_HEAP(m.native->reset());
    EXPECT_NO_HEAP(m.native->lights(lights));
    EXPECT_NO_HEAP(m.native->midi(note));
}

} // namespace
} // namespace native_host
