/*
 * Checks which libfaust a search settles on and what a load reports when it fails. The search
 * tests lay out empty files in a temporary folder, describe a machine through a made-up
 * Environment and compare the root and library found. The load tests hand over the same kind of
 * Environment and read the error text; the last one uses the real machine and needs Faust
 * installed there.
 */
#include "faust_host/faust_host.hpp"
#include "faust_host/libfaust.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using faust_host::libfaust::Environment;
using faust_host::libfaust::find;
using faust_host::testing::TempFolder;

Environment fake(std::map<std::string, std::string> vars,
                 std::vector<std::filesystem::path> roots = {}) {
    Environment env;
    // The lambda keeps its own copy of the map, so it stays valid after this function returns. A
    // name not in the map reads as unset, so the variables of the machine running the tests can't
    // leak in.
    env.var = [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
    // Assigned even when empty, so that only the roots a test names are searched.
    env.roots = std::move(roots);
    return env;
}

TEST(Find, CandidateOrder) {
    TempFolder t;
    const auto p = t.path();
    for (const char* root : {"opt", "local", "home/tools/faust-2.70.3", "home/tools/faust-2.81.2",
                             "home/tools/faust-2.9", "home/tools/faust-nightly"})
        t.write(std::filesystem::path(root) / "lib/libfaust.so.2", "");
    t.write("opt/bin/faust", "");
    t.write("local/bin/faust", "");

    struct Case {
        std::map<std::string, std::string> vars;
        std::filesystem::path root;
    };
    // Each case leaves a later candidate in place to lose: FAUST beats PATH, and PATH beats HOME.
    // In the second, FAUST is a bare name, so the root comes from PATH, past a folder that doesn't
    // exist.
    const std::vector<Case> cases = {
        {{{"FAUST", (p / "opt/bin/faust").string()}, {"PATH", (p / "local/bin").string()}},
         p / "opt"},
        {{{"FAUST", "faust"},
          {"PATH", "/nowhere:" + (p / "local/bin").string()},
          {"HOME", (p / "home").string()}},
         p / "local"},
        {{{"HOME", (p / "home").string()}}, p / "home/tools/faust-2.81.2"},
    };
    for (const Case& c : cases) {
        auto found = find(fake(c.vars));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->root, c.root);
        EXPECT_EQ(found->library, c.root / "lib/libfaust.so.2");
    }
    EXPECT_FALSE(find(fake({})));
}

TEST(Find, ToolsVersionOrder) {
    // Parts compare as numbers, so 81 beats 70 and 70 beats 9, where text order would put 9 first.
    // With equal beginnings the longer version wins.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"faust-2.70.3", "faust-2.9", "faust-2.81.2"}, "faust-2.81.2"},
        {{"faust-2.70.3", "faust-2.9"}, "faust-2.70.3"},
        {{"faust-2.70", "faust-2.70.0"}, "faust-2.70.0"},
        {{"faust-nightly", "faust-2.9"}, "faust-2.9"},
        {{"faust-nightly", "faust-x"}, ""},                  // equal keys: the listing's order
        {{"faust-99999999999.1", "faust-0.2"}, "faust-0.2"}, // too large reads as 0
    };
    for (const auto& [names, first] : cases) {
        TempFolder t;
        for (const auto& n : names)
            t.write(std::filesystem::path("tools") / n / "lib/libfaust.so", "");
        auto found = find(fake({{"HOME", t.path().string()}}));
        ASSERT_TRUE(found);
        // With equal keys either folder may come first, so only the finding itself is checked.
        if (!first.empty()) {
            EXPECT_EQ(found->root.filename(), first);
        }
    }
}

TEST(Find, FilesWithinARoot) {
    TempFolder t;
    t.write("a/bin/libfaust.so", "");
    t.write("a/lib/libfaust.so.2", "");
    t.write("b/lib/x86_64-linux-gnu/libfaust.so.2", "");
    std::filesystem::create_directories(t.path() / "c/lib/libfaust.so"); // a folder, not a file
    // Root c comes first but holds only a folder of the library's name, so the search must go on
    // to a, where lib wins over bin.
    auto a = find(fake({}, {t.path() / "c", t.path() / "a"}));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->library, t.path() / "a/lib/libfaust.so.2");
    auto b = find(fake({}, {t.path() / "b"}));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->library, t.path() / "b/lib/x86_64-linux-gnu/libfaust.so.2");
}

TEST(Load, NotInstalled) {
    auto r = faust_host::libfaust::Faust::load(fake({}));
    ASSERT_FALSE(r);
    EXPECT_EQ(
        r.error(),
        "Faust isn't installed (looked for libfaust through FAUST, PATH and ~/tools/faust-*)");
}

TEST(Load, NotALibrary) {
    TempFolder t;
    t.write("lib/libfaust.so", "not a library");
    auto r = faust_host::libfaust::Faust::load(fake({}, {t.path()}));
    ASSERT_FALSE(r);
    // Only the path and the colon are fixed; the rest of the message is left open.
    EXPECT_TRUE(r.error().starts_with((t.path() / "lib/libfaust.so").string() + ": ")) << r.error();
}

TEST(Load, DebianLibfaustIsFound) {
    ASSERT_TRUE(faust_host::available());
    auto r = faust_host::libfaust::Faust::load();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE((*r)->version().starts_with("2.")) << (*r)->version();
    EXPECT_EQ((*r)->include().filename(), "faust");
}

} // namespace
