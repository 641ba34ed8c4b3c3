#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "rovivev/modules/faust/source_hash.hpp"

#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

namespace {

using namespace faust_host;
using faust_host::testing::real_faust;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

Host::Load real_load() {
    return []() -> rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string> {
        if (!real_faust())
            return rovivev::fail(std::string("libfaust isn't installed"));
        return real_faust();
    };
}

// A scanner whose compiled-in sources are the given ones.
struct Scanner {
    std::map<std::string, std::uint64_t> built_in;
    Host host{real_load(), [this](std::string_view kind) -> std::optional<std::uint64_t> {
                  auto it = built_in.find(std::string(kind));
                  if (it == built_in.end())
                      return std::nullopt;
                  return it->second;
              }};
    TempFolder empty;

    ~Scanner() { host.refresh(empty.path()); } // takes its kinds out of the registry

    std::string note(std::string_view file) const {
        for (const Note& n : host.notes())
            if (n.file == file)
                return n.line();
        return "(no note)";
    }
};

void touch(const fs::path& p) {
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(3));
}

std::string gain(std::string_view name, float g) {
    return "declare name \"" + std::string(name) + "\";\nprocess = *(" + std::to_string(g) + ");\n";
}

float play(std::string_view kind, float in) {
    auto instance = rovivev::registry::instantiate(kind, rovivev::Context(48000.0f));
    if (!instance)
        return NAN;
    std::array<float, 1> i{in}, o{};
    instance->module->tick(i, o, rovivev::Context(48000.0f));
    return o[0];
}

TEST(Scanner, ClashesAndRemovals) {
    ASSERT_TRUE(real_faust());
    TempFolder t;
    Scanner s;
    t.write("b.dsp", gain("ScanChorus", 3));
    t.write("a.dsp", gain("ScanChorus", 2));
    EXPECT_TRUE(s.host.refresh(t.path()));
    EXPECT_EQ(s.note("a.dsp"), "a.dsp: ScanChorus");
    EXPECT_EQ(s.note("b.dsp"), "b.dsp: another file already makes faust/ScanChorus");
    EXPECT_FLOAT_EQ(play("faust/ScanChorus", 1.0f), 2.0f);
    const auto hashes = s.host.script_hashes();
    ASSERT_EQ(hashes.size(), 2u); // both texts make the kind
    EXPECT_EQ(hashes[0].second, rovivev::modules::faust::source_hash(gain("ScanChorus", 2)));
    EXPECT_EQ(s.host.sources().front().second, t.path() / "a.dsp");

    fs::remove(t.path() / "a.dsp");
    EXPECT_TRUE(s.host.refresh(t.path()));
    EXPECT_FALSE(rovivev::external::get("faust/ScanChorus"));
    EXPECT_EQ(s.note("b.dsp"), "b.dsp: another file already makes faust/ScanChorus");
    EXPECT_EQ(s.note("a.dsp"), "(no note)");
}

TEST(Scanner, WhichFilesCount) {
    ASSERT_TRUE(real_faust());
    TempFolder t, elsewhere;
    Scanner s;
    t.write("x.DSP", gain("ScanUpper", 1));
    t.write("x.dsp.txt", gain("ScanText", 1));
    fs::create_directories(t.path() / "y.dsp");
    t.write("sub/z.dsp", gain("ScanSub", 1));
    fs::create_symlink(elsewhere.write("real.dsp", gain("ScanLinked", 1)), t.path() / "link.dsp");
    s.host.refresh(t.path());
    std::vector<std::string> files;
    for (const Note& n : s.host.notes())
        files.push_back(n.file);
    EXPECT_EQ(files, (std::vector<std::string>{"link.dsp", "x.DSP"}));
    EXPECT_TRUE(rovivev::external::get("faust/ScanUpper"));
    EXPECT_TRUE(rovivev::external::get("faust/ScanLinked"));
}

TEST(Scanner, ChangesAndFailures) {
    ASSERT_TRUE(real_faust());
    TempFolder t;
    Scanner s;
    const fs::path f = t.write("Osc.dsp", gain("ScanA", 2));
    EXPECT_TRUE(s.host.refresh(t.path()));
    EXPECT_FALSE(s.host.refresh(t.path())); // nothing changed, nothing compiled

    touch(f);
    EXPECT_TRUE(s.host.refresh(t.path())); // compiled and registered again

    // An engine built before keeps the earlier version through a failed save.
    auto before = rovivev::registry::instantiate("faust/ScanA", rovivev::Context(48000.0f));
    ASSERT_TRUE(before);
    t.write("Osc.dsp", "declare name \"ScanA\";\nprocess = *(undefined_gain);\n");
    touch(f);
    EXPECT_FALSE(s.host.refresh(t.path()));
    EXPECT_TRUE(s.note("Osc.dsp").starts_with("Osc.dsp: line 2: ")) << s.note("Osc.dsp");
    EXPECT_FLOAT_EQ(play("faust/ScanA", 1.0f), 2.0f);
    std::array<float, 1> in{1.0f}, out{};
    before->module->tick(in, out, rovivev::Context(48000.0f));
    EXPECT_FLOAT_EQ(out[0], 2.0f);

    t.write("Osc.dsp", gain("ScanB", 5));
    touch(f);
    EXPECT_TRUE(s.host.refresh(t.path()));
    EXPECT_FALSE(rovivev::external::get("faust/ScanA"));
    EXPECT_FLOAT_EQ(play("faust/ScanB", 1.0f), 5.0f);

    t.write("bad.dsp", "process = _;\n\xff\xfe");
    s.host.refresh(t.path());
    EXPECT_EQ(s.note("bad.dsp"), "bad.dsp: the file isn't valid UTF-8 text");
}

TEST(Scanner, CompiledInSourcesAreLeftToTheBuiltInKind) {
    ASSERT_TRUE(real_faust());
    TempFolder t;
    Scanner s;
    const std::string comb = "declare name \"Comb\";\nprocess = _;";
    s.built_in["faust/Comb"] = rovivev::modules::faust::source_hash(comb);
    t.write("c.dsp", "declare name \"Comb\";\r\nprocess = _;  \n\n");
    t.write("d.dsp", "declare name \"Comb\";\nprocess = *(0.5);");
    EXPECT_TRUE(s.host.refresh(t.path()));
    EXPECT_EQ(s.note("c.dsp"), "c.dsp: Comb, the same as the built-in one");
    // Another text of that name is a run-time kind, preferred to the built-in one.
    EXPECT_EQ(s.note("d.dsp"), "d.dsp: Comb");
    EXPECT_FLOAT_EQ(play("faust/Comb", 1.0f), 0.5f);
    const auto hashes = s.host.script_hashes();
    EXPECT_EQ(hashes.size(), 2u);
}

TEST(Scanner, FolderSwitchAndMissingCompiler) {
    ASSERT_TRUE(real_faust());
    TempFolder one, two;
    Scanner s;
    one.write("k.dsp", gain("ScanSwitch", 2));
    two.write("k.dsp", gain("ScanSwitch", 3));
    s.host.refresh(one.path());
    EXPECT_FLOAT_EQ(play("faust/ScanSwitch", 1.0f), 2.0f);
    EXPECT_TRUE(s.host.refresh(two.path()));
    EXPECT_FLOAT_EQ(play("faust/ScanSwitch", 1.0f), 3.0f);
    EXPECT_TRUE(s.host.refresh(two.path() / "missing"));
    EXPECT_FALSE(rovivev::external::get("faust/ScanSwitch"));
    EXPECT_TRUE(s.host.notes().empty());

    int loads = 0;
    Host without(
        [&]() -> rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string> {
            ++loads;
            return rovivev::fail(std::string("Faust isn't installed (looked for libfaust through "
                                             "FAUST, PATH and ~/tools/faust-*)"));
        },
        [](std::string_view) { return std::nullopt; });
    one.write("j.dsp", gain("ScanNever", 1));
    EXPECT_FALSE(without.refresh(one.path()));
    for (const Note& n : without.notes())
        EXPECT_EQ(n.line(), n.file + ": Faust isn't installed (looked for libfaust through FAUST, "
                                     "PATH and ~/tools/faust-*)");
    EXPECT_EQ(without.notes().size(), 2u);
    EXPECT_EQ(loads, 1);
}

TEST(Scanner, QueriesWaitForAScanButTheEditorsNotesDoNot) {
    TempFolder t;
    // a.dsp is a compiled-in source, known without compiling; b.dsp makes the
    // scan load the compiler, which holds it until the test lets it go.
    const std::string comb = "declare name \"ScanWaitComb\";\nprocess = _;";
    t.write("a.dsp", comb);
    t.write("b.dsp", gain("ScanWait", 1));
    std::atomic<bool> loading{false}, go{false};
    Host slow(
        [&]() -> rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string> {
            loading = true;
            kel_testing::wait_until([&] { return go.load(); });
            return rovivev::fail(std::string("not now"));
        },
        [&](std::string_view kind) -> std::optional<std::uint64_t> {
            if (kind == "faust/ScanWaitComb")
                return rovivev::modules::faust::source_hash(comb);
            return std::nullopt;
        });
    std::thread scan([&] { slow.refresh(t.path()); });
    if (!kel_testing::wait_until([&] { return loading.load(); })) {
        go = true;
        scan.join();
        FAIL() << "the scan never loaded the compiler";
    }

    // Asked while the scan runs.
    std::atomic<int> asking{0};
    auto ask = [&](auto query) {
        return std::async(std::launch::async, [&asking, query] {
            ++asking;
            return query();
        });
    };
    auto finished = ask([&] { return slow.finished_notes(); });
    auto notes = ask([&] { return slow.notes(); });
    auto hashes = ask([&] { return slow.script_hashes(); });
    auto sources = ask([&] { return slow.sources(); });
    const auto ready = [](const auto& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // The editor's notes come at once, from the last finished scan: none yet.
    const bool at_once = kel_testing::wait_until([&] { return ready(finished); });
    EXPECT_TRUE(at_once);
    EXPECT_TRUE(kel_testing::wait_until([&] { return asking.load() == 4; }));
    // The queries don't answer before the scan ends (time enough for a wrong
    // early answer to show).
    EXPECT_FALSE(kel_testing::wait_until([&] { return ready(notes) || ready(hashes); }, [] {},
                                         std::chrono::milliseconds(300)));
    go = true;
    scan.join();
    if (at_once) {
        EXPECT_TRUE(finished.get().empty());
    }

    // They answer with what the scan found.
    const auto got = notes.get();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].line(), "a.dsp: ScanWaitComb, the same as the built-in one");
    EXPECT_EQ(got[1].line(), "b.dsp: not now");
    const auto h = hashes.get();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], std::make_pair(std::string("faust/ScanWaitComb"),
                                   rovivev::modules::faust::source_hash(comb)));
    const auto s = sources.get();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].second, t.path() / "a.dsp");
    EXPECT_EQ(slow.finished_notes().size(), 2u);
}

} // namespace
