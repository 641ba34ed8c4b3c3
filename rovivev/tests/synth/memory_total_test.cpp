// Modules whose kinds tell the memory one holds (Faust scripts) stay within
// the total of a patch together: those past it are left out of every voice,
// each with a warning, and the rest plays as before. A module that some
// voice couldn't make is left out of every voice, so that each voice holds
// the same modules and a knob reaches the same module in all of them.

#include "synth/patches.hpp"

#include "rovivev/manifest.hpp"
#include "support/fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;

namespace {

constexpr std::uint64_t MiB = 1u << 20;

// A Probe that counts itself among the living.
class Held : public Probe {
public:
    Held(const spec::Spec& spec, std::shared_ptr<std::atomic<int>> alive)
        : Probe(spec, {}), alive_(std::move(alive)) {
        ++*alive_;
    }
    ~Held() override { --*alive_; }

private:
    std::shared_ptr<std::atomic<int>> alive_;
};

// Probes of a kind that tells the memory one holds and makes none while
// `room` of them live (a machine short of memory).
class Heavy : public external::Factory {
public:
    Heavy(const FixtureSpec& spec, std::uint64_t memory, int room = 1000)
        : spec_(spec.keep()), memory_(memory), room_(room) {}
    const spec::Spec& spec() const override { return spec_; }
    module::Box create(const Context&) const override {
        if (*alive_ >= room_)
            return nullptr;
        return module::make<Held>(spec_, alive_);
    }
    std::uint64_t module_memory() const override { return memory_; }

private:
    const spec::Spec& spec_;
    std::uint64_t memory_;
    int room_;
    std::shared_ptr<std::atomic<int>> alive_ = std::make_shared<std::atomic<int>>(0);
};

class Total {
public:
    explicit Total(std::uint64_t bytes) { external::set_memory_total(bytes); }
    ~Total() { external::set_memory_total(std::nullopt); }
};

std::set<std::uint32_t> ids_of(const graph::Graph& g) {
    std::set<std::uint32_t> out;
    for (const auto& [id, index] : g.ids)
        out.insert(id);
    return out;
}

bool has(const std::vector<std::string>& warnings, const std::string& warning) {
    return std::find(warnings.begin(), warnings.end(), warning) != warnings.end();
}

} // namespace

TEST(MemoryTotal, ModulesPastTheTotalAreLeftOutOfEveryVoice) {
    Registered one(std::make_shared<Heavy>(FixtureSpec("test/Heavy1", 1, 1, 1), 1 * MiB));
    Registered two(std::make_shared<Heavy>(FixtureSpec("test/Heavy2", 1, 1, 1), 2 * MiB));
    Registered three(std::make_shared<Heavy>(FixtureSpec("test/Heavy3", 1, 1, 1), 3 * MiB));
    Registered light(FixtureSpec("test/Light", 2, 1, 1));
    const Total total(10 * MiB);
    // Four voices: a module of the voice area counts four times.
    PatchText t;
    t.module(1, "test/Heavy3")                  // 12 MiB: past the total
        .module(2, "test/Heavy1")               // 4 MiB
        .module(3, "test/Heavy1", {}, Area::fx) // 1 MiB
        .module(4, "test/Heavy2")               // 8 MiB: past what is left
        .module(5, "test/Heavy1", {}, Area::fx) // 1 MiB
        .module(6, "test/Light", {0.25f})
        .cable(1, 0, 6, 0)
        .cable(2, 0, 6, 1);
    t.p.modules[3].name = "Echo";
    Synth s = build(t.p, 4);

    for (const Voice& v : s.voices)
        EXPECT_EQ(ids_of(v.graph), (std::set<std::uint32_t>{2, 6}));
    ASSERT_TRUE(s.fx);
    EXPECT_EQ(ids_of(*s.fx), (std::set<std::uint32_t>{3, 5}));
    EXPECT_TRUE(has(s.warnings, "test/Heavy3: left out: it would take 12 MiB (one instance for "
                                "each of 4 voices), more than the 10 MiB left of the 10 MiB that "
                                "the Faust modules of a patch may take together"))
        << ::testing::PrintToString(s.warnings);
    EXPECT_TRUE(has(s.warnings, "Echo: left out: it would take 8 MiB (one instance for each of 4 "
                                "voices), more than the 5 MiB left of the 10 MiB that the Faust "
                                "modules of a patch may take together"))
        << ::testing::PrintToString(s.warnings);
    EXPECT_TRUE(has(s.warnings, "1 cables to skipped modules dropped"))
        << ::testing::PrintToString(s.warnings);
    // The patch itself keeps every module.
    EXPECT_EQ(s.patch.modules.size(), 6u);

    // With more room, only what is past it is left out: the 12 MiB module
    // and then all but 8 MiB; the next 1 MiB still fits.
    const Total more(18 * MiB);
    Synth all = build(t.p, 4);
    EXPECT_EQ(ids_of(all.voices[3].graph), (std::set<std::uint32_t>{1, 2, 6}));
    EXPECT_EQ(ids_of(*all.fx), (std::set<std::uint32_t>{3, 5}));
}

TEST(MemoryTotal, AModuleSomeVoiceCantMakeIsLeftOutOfAll) {
    // Room for 7 live instances: the fourth voice gets the first module but
    // not the second.
    Registered fragile(std::make_shared<Heavy>(FixtureSpec("test/Fragile", 1, 1, 1), 0, 7));
    Registered light(FixtureSpec("test/Light", 1, 1, 1));
    PatchText t;
    t.module(1, "test/Fragile").module(2, "test/Light").module(3, "test/Fragile");
    t.p.modules[2].name = "Second";
    Synth s = build(t.p, 4);
    for (const Voice& v : s.voices)
        EXPECT_EQ(ids_of(v.graph), (std::set<std::uint32_t>{1, 2}));
    EXPECT_TRUE(has(s.warnings, "Second: not enough memory for it in every voice — left out"))
        << ::testing::PrintToString(s.warnings);
    // A knob of the light module reaches it in every voice.
    s.set_param(2, 0, 0.5f);
    for (const Voice& v : s.voices) {
        const auto* probe = dynamic_cast<const Probe*>(v.graph.modules[v.graph.ids.at(2)].get());
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->params[0], 0.5f);
    }
}
