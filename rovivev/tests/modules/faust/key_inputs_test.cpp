/*
 * Checks how a port's name makes it a key input, which value the voice then supplies, and how
 * cables override it. The name decides the fixed base list; the connection flags derive the live
 * list from it, and a read takes the voice's value for a live entry and the cable's value
 * otherwise.
 */
#include "rovivev/modules/faust/key_inputs.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

using namespace rovivev;
using rovivev::modules::faust::key_input_of;
using rovivev::modules::faust::key_value;
using rovivev::modules::faust::KeyInput;
using rovivev::modules::faust::KeyInputs;

// The whole name has to match after trimming, which also removes the no-break and ideographic
// spaces, so extra words or digits give no key.
TEST(FaustKeyInput, NamedByTheWholeTrimmedLowerCasedName) {
    struct Case {
        std::string_view name;
        std::optional<KeyInput> key;
    } cases[] = {
        {"V/Oct", KeyInput::pitch},  {"v/oct", KeyInput::pitch},
        {" Gate ", KeyInput::gate},  {"\t\u00a0GATE\u3000\n", KeyInput::gate},
        {"VEL", KeyInput::velocity}, {"Velocity", KeyInput::velocity},
        {"1V/Oct", std::nullopt},    {"Gate In", std::nullopt},
        {"V/Oct 2", std::nullopt},   {"vel.", std::nullopt},
        {"G\u00c1TE", std::nullopt}, // lower-casing is ASCII only
        {"", std::nullopt},          {"In", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_input_of(c.name), c.key) << '"' << c.name << '"';
}

TEST(FaustKeyInput, ValuesOfTheVoice) {
    Context ctx(48000.0f);
    // Volts follow from (pitch * 256 + 4) / 12: here (8 + 4) / 12 = 1. Gate and velocity are
    // scaled by 10.
    ctx.pitch = 8.0f / 256.0f; // note 72, an octave above C4
    ctx.gate = 1.0f;
    ctx.velocity = 0.5f;
    EXPECT_FLOAT_EQ(key_value(KeyInput::pitch, ctx), 1.0f);
    EXPECT_FLOAT_EQ(key_value(KeyInput::gate, ctx), 10.0f);
    EXPECT_FLOAT_EQ(key_value(KeyInput::velocity, ctx), 5.0f);
    ctx.pitch = -4.0f / 256.0f; // C4
    // Uses an absolute tolerance, because a relative float comparison is too strict around zero.
    EXPECT_NEAR(key_value(KeyInput::pitch, ctx), 0.0f, 1e-7f);
}

namespace {

const spec::PortSpec ports[] = {
    {.name = "In"}, {.name = "V/Oct"}, {.name = "Gate"}, {.name = "Velocity"}};
constexpr std::optional<KeyInput> none = std::nullopt;

// Spans have no equality operator, so the lists are copied into vectors to compare them.
std::vector<std::optional<KeyInput>> list(std::span<const std::optional<KeyInput>> s) {
    return {s.begin(), s.end()};
}

} // namespace

// The cases run in order on one object, so the live list must be rebuilt from the base at each
// call. After the case that plugs everything, the next one must bring V/Oct and Velocity back.
// Inputs beyond a short flag list count as unplugged: {0, 1} leaves Gate and Velocity live.
TEST(FaustKeyInputs, CablesTakeTheKeyInputAwayAndUnpluggingRestoresIt) {
    using L = std::vector<std::optional<KeyInput>>;
    const L base = {none, KeyInput::pitch, KeyInput::gate, KeyInput::velocity};
    struct Case {
        std::vector<int> flags;
        L live;
    } cases[] = {
        {{}, base},
        {{0, 1}, {none, none, KeyInput::gate, KeyInput::velocity}},
        {{1, 1, 1, 1}, {none, none, none, none}},
        {{0, 0, 1, 0}, {none, KeyInput::pitch, none, KeyInput::velocity}},
        {{0, 0, 0, 0, 1, 1}, base}, // flags past the inputs change nothing
    };
    KeyInputs keys(ports);
    EXPECT_EQ(list(keys.base()), base);
    EXPECT_EQ(list(keys.live()), base);
    for (const Case& c : cases) {
        // A plain array, since a vector of bool cannot be viewed as a span. A case may hold at
        // most 8 flags.
        bool flags[8] = {};
        for (std::size_t i = 0; i < c.flags.size(); ++i)
            flags[i] = c.flags[i] != 0;
        keys.set_connected(std::span<const bool>(flags, c.flags.size()));
        EXPECT_EQ(list(keys.live()), c.live) << c.flags.size() << " flags";
        EXPECT_EQ(list(keys.base()), base);
    }
}

// Before any connection flags are set, the key inputs are live and the cable values at their
// indices are ignored.
TEST(FaustKeyInputs, ReadSubstitutesOnlyLiveKeyInputs) {
    KeyInputs keys(ports);
    Context ctx(48000.0f);
    ctx.gate = 1.0f;
    ctx.velocity = 0.25f;
    ctx.pitch = 0.0f; // note 64
    const float cables[] = {0.7f, -3.0f, 0.0f, 9.0f};
    float read[4] = {};
    // Values are stored first and checked afterwards, keeping the test's own checks out of the
    // heap trap.
    EXPECT_NO_HEAP({
        for (std::size_t i = 0; i < 4; ++i)
            read[i] = keys.read(cables, i, ctx);
    });
    EXPECT_EQ(read[0], 0.7f);
    // Note 64 lies four semitones above the 0 V note 60, and 4 / 12 is one third of a volt.
    EXPECT_FLOAT_EQ(read[1], 1.0f / 3.0f);
    EXPECT_EQ(read[2], 10.0f); // whatever the cable carries
    EXPECT_EQ(read[3], 2.5f);

    const bool plugged[] = {false, true, true, false};
    EXPECT_NO_HEAP(keys.set_connected(plugged));
    EXPECT_EQ(keys.read(cables, 1, ctx), -3.0f);
    // A plugged Gate reads the cable's 0 even though the voice's gate is on.
    EXPECT_EQ(keys.read(cables, 2, ctx), 0.0f);
    EXPECT_EQ(keys.read(cables, 3, ctx), 2.5f);
    EXPECT_EQ(keys.read(cables, 7, ctx), 0.0f); // past the inputs
}
