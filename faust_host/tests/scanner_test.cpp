/*
 * Runs a Host over temporary folders of .dsp files and checks what a scan leaves in the
 * process-wide registry, in the notes and in the lists of sources and hashes. A test writes files,
 * scans, then reads a file's note and plays the kind through the registry to hear which text it
 * got. Compiles go on after refresh returns, so most tests use Scanner::scan, which waits for
 * them; the tests about waiting call refresh themselves to look at the time between. Registered
 * kinds outlast the test that made them unless taken out, by scanning an empty folder or by name.
 */
#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "rovivev/modules/faust/source_hash.hpp"

#include "kel_testing/children.hpp"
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

// A missing library comes back as an error text, never as an empty pointer in a successful result.
Host::Load real_load() {
    return []() -> rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string> {
        if (!real_faust())
            return rovivev::fail(std::string("libfaust isn't installed"));
        return real_faust();
    };
}

// A scanner whose compiled-in sources are the given ones.
struct Scanner {
    // Full kind name, such as faust/Comb, to the hash of its compiled-in text. It stands before
    // host because members are destroyed in reverse order and the host's callback reads this map.
    std::map<std::string, std::uint64_t> built_in;
    // The callback captures this, so a Scanner has to stay at the address where it was built.
    Host host{real_load(), [this](std::string_view kind) -> std::optional<std::uint64_t> {
                  // A map with the default comparison can't be searched by string_view, hence the
                  // temporary string.
                  auto it = built_in.find(std::string(kind));
                  if (it == built_in.end())
                      return std::nullopt;
                  return it->second;
              }};
    TempFolder empty;

    // The registry is shared by the whole process, so a kind left behind would be seen by later
    // tests. The folder, though declared after host, still exists here: members go only after this
    // body has run.
    ~Scanner() { host.refresh(empty.path()); } // takes its kinds out of the registry

    // A scan and the compiles it started; true when the registry changed.
    bool scan(const fs::path& folder) {
        // Read before refresh, since a quick compile may register while refresh is still running.
        // A compile that ends after refresh has returned can't be in its result and shows only as
        // a moved generation, so the two signs are joined.
        const std::uint64_t before = rovivev::external::generation();
        const bool changed = host.refresh(folder);
        host.wait_for_compiles();
        return changed || rovivev::external::generation() != before;
    }

    // The first note with that file name; the fixed text lets a test expect that a file has none.
    std::string note(std::string_view file) const {
        for (const Note& n : host.notes())
            if (n.file == file)
                return n.line();
        return "(no note)";
    }
};

// Adds to the file's own time instead of using the clock, so a rewrite within one tick of a coarse
// file clock still shows a new time and no test has to sleep.
void touch(const fs::path& p) {
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(3));
}

// A two-line program that multiplies its input by g: for 2 the second line is "process =
// *(2.000000);". Equal arguments give equal text, so tests can hash the result again to compare.
std::string gain(std::string_view name, float g) {
    return "declare name \"" + std::string(name) + "\";\nprocess = *(" + std::to_string(g) + ");\n";
}

// Builds a fresh instance from the registry and runs one sample. An unknown kind gives NAN, which
// equals nothing, so a float comparison on it fails.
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
    // b.dsp is written first, yet a.dsp gets the name: the order of writing doesn't decide.
    t.write("b.dsp", gain("ScanChorus", 3));
    t.write("a.dsp", gain("ScanChorus", 2));
    EXPECT_TRUE(s.scan(t.path()));
    EXPECT_EQ(s.note("a.dsp"), "a.dsp: ScanChorus");
    EXPECT_EQ(s.note("b.dsp"), "b.dsp: another file already makes faust/ScanChorus");
    EXPECT_FLOAT_EQ(play("faust/ScanChorus", 1.0f), 2.0f);
    const auto hashes = s.host.script_hashes();
    ASSERT_EQ(hashes.size(), 2u); // both texts make the kind
    // The text that is registered comes first in the list, here the one with gain 2.
    EXPECT_EQ(hashes[0].second, rovivev::modules::faust::source_hash(gain("ScanChorus", 2)));
    EXPECT_EQ(s.host.sources().front().second, t.path() / "a.dsp");

    fs::remove(t.path() / "a.dsp");
    EXPECT_TRUE(s.scan(t.path()));
    EXPECT_FALSE(rovivev::external::get("faust/ScanChorus"));
    EXPECT_EQ(s.note("b.dsp"), "b.dsp: another file already makes faust/ScanChorus");
    EXPECT_EQ(s.note("a.dsp"), "(no note)");
}

TEST(Scanner, WhichFilesCount) {
    ASSERT_TRUE(real_faust());
    TempFolder t, elsewhere;
    Scanner s;
    // The extension counts in either case, but it must be the last one, so x.dsp.txt is passed
    // over. A directory named like a script and a file in a subfolder are passed over too, while a
    // link to a file in another folder counts.
    t.write("x.DSP", gain("ScanUpper", 1));
    t.write("x.dsp.txt", gain("ScanText", 1));
    fs::create_directories(t.path() / "y.dsp");
    t.write("sub/z.dsp", gain("ScanSub", 1));
    fs::create_symlink(elsewhere.write("real.dsp", gain("ScanLinked", 1)), t.path() / "link.dsp");
    s.scan(t.path());
    std::vector<std::string> files;
    for (const Note& n : s.host.notes())
        files.push_back(n.file);
    // The whole list is compared, so a file taken by mistake fails the test as surely as one
    // missed.
    EXPECT_EQ(files, (std::vector<std::string>{"link.dsp", "x.DSP"}));
    EXPECT_TRUE(rovivev::external::get("faust/ScanUpper"));
    EXPECT_TRUE(rovivev::external::get("faust/ScanLinked"));
}

TEST(Scanner, ChangesAndFailures) {
    ASSERT_TRUE(real_faust());
    TempFolder t;
    Scanner s;
    const fs::path f = t.write("Osc.dsp", gain("ScanA", 2));
    EXPECT_TRUE(s.scan(t.path()));
    EXPECT_FALSE(s.scan(t.path())); // nothing changed, nothing compiled

    // Only the time moves here and the text stays the same; that is enough to count as a change.
    touch(f);
    EXPECT_TRUE(s.scan(t.path())); // compiled and registered again

    // An engine built before keeps the earlier version through a failed save.
    auto before = rovivev::registry::instantiate("faust/ScanA", rovivev::Context(48000.0f));
    ASSERT_TRUE(before);
    t.write("Osc.dsp", "declare name \"ScanA\";\nprocess = *(undefined_gain);\n");
    touch(f);
    EXPECT_FALSE(s.scan(t.path()));
    // The undefined name stands on the second line of the script, and the note carries that
    // number.
    EXPECT_TRUE(s.note("Osc.dsp").starts_with("Osc.dsp: line 2: ")) << s.note("Osc.dsp");
    // The registry keeps the last text that compiled, so an instance made after the failure plays
    // gain 2 as well. The one made before it is checked on its own below.
    EXPECT_FLOAT_EQ(play("faust/ScanA", 1.0f), 2.0f);
    std::array<float, 1> in{1.0f}, out{};
    before->module->tick(in, out, rovivev::Context(48000.0f));
    EXPECT_FLOAT_EQ(out[0], 2.0f);

    // The same file now makes another kind, so its old name has to leave the registry.
    t.write("Osc.dsp", gain("ScanB", 5));
    touch(f);
    EXPECT_TRUE(s.scan(t.path()));
    EXPECT_FALSE(rovivev::external::get("faust/ScanA"));
    EXPECT_FLOAT_EQ(play("faust/ScanB", 1.0f), 5.0f);

    // The program itself is valid Faust; the bytes FF and FE, which occur nowhere in UTF-8, are
    // what gets it refused.
    t.write("bad.dsp", "process = _;\n\xff\xfe");
    s.scan(t.path());
    EXPECT_EQ(s.note("bad.dsp"), "bad.dsp: the file isn't valid UTF-8 text");
}

TEST(Scanner, CompiledInSourcesAreLeftToTheBuiltInKind) {
    ASSERT_TRUE(real_faust());
    TempFolder t;
    Scanner s;
    const std::string comb = "declare name \"Comb\";\nprocess = _;";
    s.built_in["faust/Comb"] = rovivev::modules::faust::source_hash(comb);
    // Differs from the built-in text only in its line ending, trailing spaces and blank lines, and
    // still has the same hash.
    t.write("c.dsp", "declare name \"Comb\";\r\nprocess = _;  \n\n");
    t.write("d.dsp", "declare name \"Comb\";\nprocess = *(0.5);");
    EXPECT_TRUE(s.scan(t.path()));
    EXPECT_EQ(s.note("c.dsp"), "c.dsp: Comb, the same as the built-in one");
    // Another text of that name is a run-time kind, preferred to the built-in one.
    EXPECT_EQ(s.note("d.dsp"), "d.dsp: Comb");
    EXPECT_FLOAT_EQ(play("faust/Comb", 1.0f), 0.5f);
    const auto hashes = s.host.script_hashes();
    // The text that matches the built-in kind is listed along with the one that replaces it.
    EXPECT_EQ(hashes.size(), 2u);
}

TEST(Scanner, FolderSwitchAndMissingCompiler) {
    ASSERT_TRUE(real_faust());
    TempFolder one, two;
    Scanner s;
    one.write("k.dsp", gain("ScanSwitch", 2));
    // Same file name and same kind as in the first folder, so the gain alone tells which folder is
    // in force.
    two.write("k.dsp", gain("ScanSwitch", 3));
    s.scan(one.path());
    EXPECT_FLOAT_EQ(play("faust/ScanSwitch", 1.0f), 2.0f);
    EXPECT_TRUE(s.scan(two.path()));
    EXPECT_FLOAT_EQ(play("faust/ScanSwitch", 1.0f), 3.0f);
    // A folder that doesn't exist acts like an empty one: its kinds and notes go, and no error is
    // raised.
    EXPECT_TRUE(s.scan(two.path() / "missing"));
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
    EXPECT_FALSE(without.compiling());
    for (const Note& n : without.notes())
        EXPECT_EQ(n.line(), n.file + ": Faust isn't installed (looked for libfaust through FAUST, "
                                     "PATH and ~/tools/faust-*)");
    // The loop above would pass on an empty list; this makes sure that k.dsp and j.dsp both have a
    // note.
    EXPECT_EQ(without.notes().size(), 2u);
    // Two files need the compiler, but the failing load is tried once for the scan, not once for
    // each file.
    EXPECT_EQ(loads, 1);
}

TEST(Scanner, NothingWaitsForACompile) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    TempFolder t;
    // a.dsp is a compiled-in source, known without compiling; b.dsp keeps the
    // compiler busy far longer than the test; c.dsp compiles at once.
    const std::string comb = "declare name \"ScanWaitComb\";\nprocess = _;";
    t.write("a.dsp", comb);
    t.write("b.dsp", "declare name \"ScanSpin\";\nprocess = _ @ (1<<30);\n");
    t.write("c.dsp", gain("ScanQuick", 2));
    // Held by pointer so that the test can end the host in the middle of a compile. The callback
    // refers to comb, which is declared earlier and so outlives the host.
    auto host = std::make_unique<Host>(real_load(), [&](std::string_view kind) {
        return kind == "faust/ScanWaitComb"
                   ? std::optional(rovivev::modules::faust::source_hash(comb))
                   : std::nullopt;
    });
    host->refresh(t.path());
    // Notes come in file name order, so index 1 is b.dsp.
    EXPECT_EQ(host->notes()[1].line(), "b.dsp: compiling");

    // The quick one registers while the slow one still compiles, and every
    // query answers meanwhile.
    ASSERT_TRUE(kel_testing::wait_until([&] { return rovivev::external::get("faust/ScanQuick"); }));
    EXPECT_FLOAT_EQ(play("faust/ScanQuick", 1.0f), 2.0f);
    EXPECT_TRUE(host->compiling());
    // Without a compiler process seen here, the closing wait for none would prove nothing.
    ASSERT_FALSE(kel_testing::children_named("kel_faust_compile").empty());
    std::vector<std::string> lines;
    for (const Note& n : host->finished_notes())
        lines.push_back(n.line());
    EXPECT_EQ(lines, (std::vector<std::string>{"a.dsp: ScanWaitComb, the same as the built-in one",
                                               "b.dsp: compiling", "c.dsp: ScanQuick"}));
    EXPECT_EQ(host->notes().size(), 3u);
    // a.dsp and c.dsp; b.dsp has no result yet, so it is in neither this list nor the hashes.
    EXPECT_EQ(host->sources().size(), 2u);
    EXPECT_EQ(host->script_hashes().size(), 2u);
    // Waiting for one file's compile doesn't wait for another's.
    auto waited =
        std::async(std::launch::async, [&] { host->wait_for_compile_of(t.path() / "c.dsp"); });
    // The wait runs on another thread and is polled with a zero timeout, so this thread can set a
    // bound on it.
    EXPECT_TRUE(kel_testing::wait_until(
        [&] { return waited.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // A scan of the unchanged folder changes nothing and starts nothing.
    EXPECT_FALSE(host->refresh(t.path()));
    EXPECT_EQ(host->notes()[1].line(), "b.dsp: compiling");

    // Ending the scanner stops the compile: its process goes at once.
    host.reset();
    EXPECT_TRUE(kel_testing::wait_until(
        [] { return kel_testing::children_named("kel_faust_compile").empty(); }));
    // No Scanner cleans up here, so the one compiled kind is removed by name.
    rovivev::external::remove("faust/ScanQuick");
}

TEST(Scanner, AStoppedCompileIsntRunAgainForTheSameText) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    TempFolder t, empty;
    compiler::Options how = compiler::standard();
    // Shortens the standard limit so that the stop comes soon; the expected note quotes these 2 s.
    how.limits.deadline = std::chrono::seconds(2);
    Host host(
        real_load(), [](std::string_view) { return std::nullopt; }, how);
    const fs::path f = t.write("Spin.dsp", "process = _ @ (1<<30);\n");
    host.refresh(t.path());
    host.wait_for_compiles();
    const std::string stopped =
        "Spin.dsp: Faust didn't finish compiling within 2 s" + std::string(try_again);
    ASSERT_EQ(host.notes()[0].line(), stopped);

    // Touched, the same text isn't compiled again; changed, it is.
    touch(f);
    // For a script that compiled, a newer time alone brings another compile. After a stop at the
    // deadline the text decides, so saving it unchanged doesn't cost the wait again.
    host.refresh(t.path());
    EXPECT_FALSE(host.compiling());
    EXPECT_EQ(host.notes()[0].line(), stopped);
    t.write("Spin.dsp", "process = _ @ 10;\n");
    touch(f);
    host.refresh(t.path());
    host.wait_for_compiles();
    // The script declares no name, so the kind takes the file's stem.
    EXPECT_EQ(host.notes()[0].line(), "Spin.dsp: Spin");
    host.refresh(empty.path());
}

} // namespace
