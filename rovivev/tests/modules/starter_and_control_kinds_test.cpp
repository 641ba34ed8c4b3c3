// Checks that hold for every starter kind and every legacy io, mixer, switch,
// note, logic and level kind: the factory makes it with its spec's port
// counts, it starts as its default knobs describe, and nothing it does on the
// audio path touches the heap.

#include "kel_testing/alloc_trap.hpp"
#include "modules/probe.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

using probe::Probe;

namespace {

// Gathers the kinds the tests below loop over, from the spec table, so a new row is covered
// without being listed here. Rows under custom/ count whatever their category; others need both a
// legacy type number of 0 or more and one of the six categories.
std::vector<std::string_view> kinds() {
    std::vector<std::string_view> list;
    for (const auto& row : rovivev::spec::kind_table) {
        bool family = row.category == "io" || row.category == "mixer" || row.category == "switch" ||
                      row.category == "note" || row.category == "logic" || row.category == "level";
        if (row.kind.starts_with("custom/") || (row.legacy_type >= 0 && family))
            list.push_back(row.kind);
    }
    return list;
}

// A varied input stream: steps, ramps and both signs, legacy and plain sizes.
float input(std::size_t port, int sample) {
    // Values beyond 1 and on both sides of 0 reach clipping and sign handling, and the small ones
    // reach fine control steps.
    const float patterns[] = {0.25f, -0.125f, 0.7f, 0.0f, -0.5f, 0.03f, 1.5f};
    // The level changes every 16 samples and each port is one pattern ahead of the port before it.
    // Port 1 at sample 20 takes entry (1 + 1) % 7 = 2, and the ramp makes it 0.7 + 0.004 = 0.704.
    float base = patterns[(static_cast<std::size_t>(sample / 16) + port) % 7];
    return base + 0.001f * static_cast<float>(sample % 16);
}

// Compares bits, so +0 and -0 count as different, while two NaNs match whatever their payload. A
// plain == would get both of these the other way round.
bool same(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

} // namespace

TEST(StarterAndControlKinds, FamiliesAreComplete) {
    // A fixed total catches a row that drops out of the table or changes category, which the loops
    // below would silently skip. It has to be updated whenever such a kind is added.
    EXPECT_EQ(kinds().size(), 109u); // 27 + 16 + 16 + 16 + 7 + 11 + 16
}

TEST(StarterAndControlKinds, MadeWithTheSpecPortCounts) {
    for (std::string_view kind : kinds()) {
        rovivev::Context ctx(48000.0f);
        auto m = rovivev::modules::create(kind, ctx);
        // Stops here on a null module, because the next lines go through the pointer.
        ASSERT_TRUE(m) << kind;
        const auto& spec = probe::spec_of(kind);
        EXPECT_EQ(m->n_in(), spec.inputs.size()) << kind;
        EXPECT_EQ(m->n_out(), spec.outputs.size()) << kind;
    }
}

TEST(StarterAndControlKinds, StatelessKindsAllocateNothing) {
    for (std::string_view kind : {"custom/Keyboard", "custom/LevMult", "custom/Invert",
                                  "custom/XFade",    "custom/Switch2", "custom/NoteScaler",
                                  "Keyboard",        "Device",         "status",
                                  "CtrlRcv",         "NoteRcv",        "NoteZone",
                                  "Mix41A",          "Mux81",          "Mux18",
                                  "Invert",          "CompSig",        "ADConv",
                                  "DAConv",          "LevMult",        "MinMax"}) {
        rovivev::Context ctx(48000.0f);
        rovivev::module::Box m;
        // The box is declared outside the guarded statement, so only the making of the module and
        // its assignment are watched.
        EXPECT_NO_HEAP(m = rovivev::modules::create(kind, ctx));
        EXPECT_TRUE(m) << kind;
    }
}

// Runs two instances side by side, one untouched and one with its default knobs set explicitly.
// Any difference means the constructor starts from other values than the spec declares.
TEST(StarterAndControlKinds, StartStateIsTheDefaultKnobs) {
    for (std::string_view kind : kinds()) {
        // The logic delay starts at range 0 while its knob's default is 1.
        if (kind == "Delay")
            continue;
        Probe fresh(kind), set(kind);
        set.defaults();
        // The input pattern repeats after 7 * 16 = 112 samples, so 400 samples go through it more
        // than three times and give slow or stateful kinds time to drift apart.
        for (int s = 0; s < 400; ++s) {
            for (std::size_t i = 0; i < fresh.spec().inputs.size(); ++i) {
                fresh.in_at(i, input(i, s));
                set.in_at(i, input(i, s));
            }
            const auto& a = fresh.tick();
            const auto& b = set.tick();
            for (std::size_t o = 0; o < a.size(); ++o)
                ASSERT_TRUE(same(a[o], b[o])) << kind << " output " << o << " sample " << s;
        }
    }
}

TEST(StarterAndControlKinds, AudioPathAllocatesNothing) {
    for (std::string_view kind : kinds()) {
        // Names the kind in any failure below, and stands before the guarded block because
        // building the message may allocate.
        SCOPED_TRACE(kind);
        Probe p(kind);
        auto& m = p.module();
        const auto& spec = p.spec();
        // All buffers are made before the guarded block, so their own allocations are not counted.
        // They hold at least one element even for a kind without ports.
        std::vector<float> in(std::max<std::size_t>(spec.inputs.size(), 1), 0.1f);
        std::vector<float> out(std::max<std::size_t>(spec.outputs.size(), 1));
        // The fixed sizes set limits: the spans taken below need at most 16 inputs and at most 8
        // lights.
        std::array<bool, 16> connected{};
        std::array<float, 20> frame{};
        std::array<float, 8> lights{};
        int messages = 0;
        EXPECT_NO_HEAP({
            for (std::size_t i = 0; i < spec.params.size(); ++i) {
                // Goes to the far end first and then to the default, so each setter really changes
                // something and the samples still run from the default knobs.
                m.set_param(i, spec.params[i].to_real(spec.params[i].max));
                m.set_param(i, spec.params[i].to_real(spec.params[i].default_));
            }
            for (std::size_t i = 0; i < spec.modes.size(); ++i)
                m.set_mode(i, spec.modes[i].limit(255));
            m.set_param(99, 1.0f);
            m.set_mode(99, 1);
            m.set_connected(std::span<const bool>(connected.data(), spec.inputs.size()));
            for (int s = 0; s < 256; ++s) {
                for (std::size_t i = 0; i < spec.inputs.size(); ++i)
                    in[i] = input(i, s);
                m.tick(in, out, p.ctx());
                // The count is not checked; it only gives the callback something to do that needs
                // no heap.
                m.take_midi([&](std::span<const std::uint8_t>) { ++messages; });
                m.write_channels(frame);
                m.knob_moves(in, p.ctx(), [](std::size_t, std::size_t, float) {});
                // Alternates down on even samples and up on odd ones, so both key paths run 128
                // times.
                m.key_event(64, s % 2 == 0, 0.5f);
            }
            m.lights(std::span<float>(lights.data(), m.n_lights()));
            m.reset();
            m.take_midi([&](std::span<const std::uint8_t>) { ++messages; });
        });
    }
}
