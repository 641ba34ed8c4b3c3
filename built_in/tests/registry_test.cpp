/*
 * Checks that the built-in modules register with the host once, correctly and independently of
 * each other, and that a registered module plays in a real patch. Registration state is shared by
 * the whole process: register_all does its work on the first call and hands back the same outcomes
 * afterwards. The tests that need the modules therefore call it themselves and don't rely on an
 * earlier test having done so.
 */
#include "built_in/registry.hpp"
#include "built_in/tape.hpp"

#include "native_host/native.hpp"

#include "rovivev/manifest.hpp"
#include "rovivev/synth.hpp"
#include "support/fx_chain.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

namespace built_in {
namespace {

TEST(Registry, RegistersOnceAndKeepsItsOutcomes) {
    // This has to be read before the process's first register_all. After that call the generation
    // no longer moves, and the difference checked below would be 0.
    const std::uint64_t before = rovivev::external::generation();
    // Sized before the threads start, so each thread can write its own slot without a lock and no
    // slot moves.
    std::vector<const std::vector<std::optional<std::string>>*> seen(4);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] { s = &register_all(); });
    for (auto& t : threads)
        t.join();
    const auto& outcomes = register_all();
    // Compares addresses: every racing caller must get the one stored vector, not an equal copy.
    for (auto* s : seen)
        EXPECT_EQ(s, &outcomes);
    ASSERT_EQ(outcomes.size(), fillers().size());
    // nullopt means success, and a string gives the reason for a failure. The message is only
    // built when the check fails, so *o is never read from an empty optional.
    for (const auto& o : outcomes)
        EXPECT_EQ(o, std::nullopt) << *o;
    const std::uint64_t after = rovivev::external::generation();
    // Each filler moves the generation on by one, so a module registered twice by the racing
    // threads would show here.
    EXPECT_EQ(after - before, fillers().size());
    EXPECT_EQ(register_all(), outcomes);
    EXPECT_EQ(rovivev::external::generation(), after);
    EXPECT_EQ(native_host::built_ins().size(), fillers().size());
    // The shorter kind still leads to the module under its present name.
    EXPECT_EQ(rovivev::external::renamed("native/Tape"), "native/Kelvane/Tape");
}

// Compares the function pointers themselves, not the numbers they return.
TEST(Registry, EveryTableSharesOneAbiBody) {
    kelvane_built_in_table first{};
    fillers()[0](first);
    for (Filler fill : fillers()) {
        kelvane_built_in_table t{};
        fill(t);
        EXPECT_EQ(t.abi, first.abi);
    }
}

// A working Tape table with nothing but its ABI number changed, so that number is the only reason
// to refuse it.
kelvane_built_in_table& wrong_abi(kelvane_built_in_table& t) noexcept {
    tape::kelvane_built_in(t);
    t.abi = [] { return 2u; };
    return t;
}

TEST(Registry, OneFailureLeavesTheRest) {
    // A copy, so the list that register_all uses stays as it is.
    std::vector<Filler> list(fillers().begin(), fillers().end());
    // Needs at least seven fillers. Outcomes come back in list order, so the refusal is expected
    // at the same index 6.
    list[6] = &wrong_abi;
    const auto outcomes = register_fillers(list);
    ASSERT_EQ(outcomes.size(), list.size());
    EXPECT_EQ(outcomes[6], "it's built for ABI 2; this program plays 1");
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (i != 6) {
            EXPECT_EQ(outcomes[i], std::nullopt) << i;
        }
    EXPECT_TRUE(native_host::native("native/Kelvane/Function"));
    EXPECT_TRUE(native_host::native("native/Kelvane/PingPong"));
}

TEST(Registry, RegisteredSpecsMatchTheFallbacks) {
    register_all();
    std::size_t compared = 0;
    for (const std::string& kind : native_host::built_ins()) {
        const rovivev::spec::Spec* registered = rovivev::manifest::spec(kind);
        const rovivev::spec::Spec* fallback = nullptr;
        // Looks the fallback up by kind, since the two lists needn't share an order. It stays null
        // when there is no match, which the assert below catches.
        for (const rovivev::spec::Spec& s : rovivev::manifest::native_fallbacks())
            if (s.kind == kind)
                fallback = &s;
        ASSERT_TRUE(registered && fallback) << kind;
        // If both pointers led to the same object, every comparison below would pass without
        // testing anything.
        ASSERT_NE(registered, fallback);
        ++compared;
        EXPECT_EQ(registered->category, fallback->category) << kind;
        // An ASSERT in this lambda leaves only the lambda, so after a port count mismatch the
        // params are still compared.
        auto same_ports = [&](auto a, auto b) {
            ASSERT_EQ(a.size(), b.size()) << kind;
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].name, b[i].name) << kind;
                EXPECT_EQ(a[i].signal, b[i].signal) << kind << " " << a[i].name;
                EXPECT_EQ(a[i].pitch, b[i].pitch) << kind << " " << a[i].name;
                EXPECT_EQ(a[i].hidden, b[i].hidden) << kind << " " << a[i].name;
            }
        };
        same_ports(registered->inputs, fallback->inputs);
        same_ports(registered->outputs, fallback->outputs);
        ASSERT_EQ(registered->params.size(), fallback->params.size()) << kind;
        for (std::size_t i = 0; i < registered->params.size(); ++i) {
            const auto& a = registered->params[i];
            const auto& b = fallback->params[i];
            EXPECT_EQ(a.name, b.name) << kind;
            EXPECT_EQ(a.unit, b.unit) << kind << " " << a.name;
            // Passing both ends makes lists of different lengths unequal and keeps the comparison
            // from reading past the shorter one.
            EXPECT_TRUE(
                std::equal(a.choices.begin(), a.choices.end(), b.choices.begin(), b.choices.end()))
                << kind << " " << a.name;
            EXPECT_EQ(a.min, b.min) << kind << " " << a.name;
            EXPECT_EQ(a.max, b.max) << kind << " " << a.name;
            EXPECT_EQ(a.default_, b.default_) << kind << " " << a.name;
            EXPECT_EQ(a.scaling, b.scaling) << kind << " " << a.name;
            EXPECT_EQ(a.mapping.kind, b.mapping.kind) << kind << " " << a.name;
        }
    }
    // Guards against an empty loop: with no built-ins listed, nothing above would have failed.
    EXPECT_EQ(compared, fillers().size());
}

// Host input -> Tape (plain echo) -> main output, in the effects area; the
// patch goes through its file form first.
TEST(Registry, TapePlaysInAPatchWithItsEchoAtTime) {
    // Must come before the build, which looks the Tape module up by its kind.
    register_all();
    namespace patch = rovivev::patch;
    // Time 0.1 s, one head, no feedback, wobble or drive, open tone, all wet.
    patch::Patch p = rovivev::testkit::fx_chain(
        "native/Kelvane/Tape", {0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f});
    auto read = patch::Patch::from_json(p.to_json());
    ASSERT_TRUE(read);
    // The block size of 480 matches the buffers below, and 48000 Hz turns the 0.1 s of Time into
    // 4800 samples.
    auto synth = rovivev::Synth::build(*read, 1, 480, 48000.0f);
    ASSERT_TRUE(synth);
    EXPECT_TRUE(synth->warnings.empty());

    std::vector<float> left;
    std::vector<float> in(480), l(480), r(480);
    // 20 blocks of 480 make 9600 samples, twice the echo time, so the echo falls well inside the
    // recording.
    for (int block = 0; block < 20; ++block) {
        // A burst of 48 samples, 1 ms long, at the start of the first block, then silence. With
        // the mix all wet, the loudest sample is the echo.
        for (int i = 0; i < 480; ++i)
            in[std::size_t(i)] = block == 0 && i < 48 ? 0.5f * std::sin(float(i) * 0.5f) : 0.0f;
        std::array<std::span<const float>, 2> ins{in, in};
        std::array<std::span<float>, 2> outs{l, r};
        synth->process_on(ins, outs, false, nullptr);
        left.insert(left.end(), l.begin(), l.end());
    }
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > std::fabs(left[loudest]))
            loudest = i;
    // Rules out silence, which would leave loudest at 0.
    EXPECT_GT(std::fabs(left[loudest]), 0.1f);
    // The peak may fall anywhere within the 48-sample burst, so the place is checked to within 100
    // samples of 4800.
    EXPECT_NEAR(double(loudest), 0.1 * 48000, 100);
}

} // namespace
} // namespace built_in
