// The process-wide record of compiled modules: kept while the run-time
// catalogue stands still, built anew after it moved, built-in kinds left out.

#include "kelplugin/editor/patch/sources.hpp"

#include "support/fixtures.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace kelplugin::editor::patch;

namespace {

// Installs readers that list the given specs under maker "M" and name the
// given built-ins; forgets them afterwards.
struct Sources {
    Sources(std::vector<const rovivev::spec::Spec*> specs, std::vector<std::string> built) {
        std::vector<CompiledModule> list;
        for (const auto* s : specs)
            list.push_back({s, "M"});
        set_module_sources({.compiled = [list] { return list; },
                            .built_ins = [built] { return built; },
                            .faust_notes = {},
                            .native_notes = {}});
    }
    ~Sources() { set_module_sources({}); }
};

const rovivev::spec::Spec* fixture(const rovivev::testkit::FixtureSpec& f) {
    return rovivev::manifest::spec(f.kind);
}

} // namespace

TEST(Compiled, EmptyWithoutSources) {
    set_module_sources({});
    const auto c = compiled();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->modules.empty());
    EXPECT_TRUE(c->names.empty());
}

TEST(Compiled, KeptUntilTheCatalogueMoves) {
    const rovivev::testkit::FixtureSpec a("native/M/A", 1, 1);
    rovivev::testkit::Registered ra(a);
    Sources sources({fixture(a)}, {});
    const auto first = compiled();
    EXPECT_EQ(compiled(), first) << "the same record while nothing changed";
    ASSERT_EQ(first->modules.size(), 1u);

    const rovivev::testkit::FixtureSpec b("native/M/B", 1, 1);
    auto rb = std::make_unique<rovivev::testkit::Registered>(b);
    const auto second = compiled();
    EXPECT_NE(second, first) << "a registry change builds a new record";
    // The old holder still sees its own lists.
    EXPECT_EQ(first->modules.size(), 1u);
    EXPECT_TRUE(first->names.contains("native/M/A"));
    rb.reset();
    EXPECT_NE(compiled(), second);
}

TEST(Compiled, BuiltInKindsLeftOutByExactName) {
    const rovivev::testkit::FixtureSpec a("native/M/A", 1, 1);
    const rovivev::testkit::FixtureSpec b("native/M/B", 1, 1);
    rovivev::testkit::Registered ra(a);
    rovivev::testkit::Registered rb(b);
    // "native/m/a" differs in case only: not the same name, so A stays.
    Sources sources({fixture(a), fixture(b)}, {"native/M/B", "native/m/a"});
    const auto c = compiled();
    ASSERT_EQ(c->modules.size(), 1u);
    EXPECT_EQ(c->modules[0].spec->kind, "native/M/A");
    EXPECT_EQ(c->modules[0].maker, "M");
    EXPECT_EQ(c->names, (std::set<std::string, std::less<>>{"native/M/A"}));
}

TEST(Compiled, ThreadsRacingShareOneRecord) {
    const rovivev::testkit::FixtureSpec a("native/M/A", 1, 1);
    rovivev::testkit::Registered ra(a);
    Sources sources({fixture(a)}, {});
    std::vector<std::shared_ptr<const Compiled>> got(8);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([&g] {
            for (int i = 0; i < 100; ++i)
                g = compiled();
        });
    for (auto& t : threads)
        t.join();
    for (const auto& g : got) {
        EXPECT_EQ(g, got[0]);
        EXPECT_EQ(g->names.size(), 1u);
    }
}
