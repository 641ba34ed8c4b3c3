// The scanner with the stand-in libfaust, whose compiles take as long as a
// test lets them (a gate file), never end, or answer as the test chooses:
// which compiles go first, which are remembered across starts (and which
// not past the libfaust that answered), and what a script whose instance
// can't be made says.

#include "stopped_file.hpp"
#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "kel_testing/children.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/state.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/modules/faust/source_hash.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <future>
#include <sstream>
#include <stop_token>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::rooted_at;
using faust_host::testing::stub;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

Host::Load stub_load() {
    return [] { return libfaust::Faust::load(rooted_at(stub().root.path())); };
}

std::string note_of(const Host& host, std::string_view file) {
    for (const Note& n : host.notes())
        if (n.file == file)
            return n.line();
    return "(no note)";
}

// A script that declares its name and waits at the gate (when one is given)
// while it compiles. The stand-in names every program faust/Stub.
std::string script(std::string_view name, int mode, const fs::path& gate = {}) {
    std::string text = "declare name \"" + std::string(name) + "\";\n" + in_mode(mode);
    if (!gate.empty())
        text += "// gate=" + gate.string() + "\n";
    return text;
}

int compiles_begun(const fs::path& gate) {
    std::ifstream in(gate.string() + ".compiles");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

template <class F> bool returns(std::future<F>& f) {
    return kel_testing::wait_until(
        [&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

// Three slow scripts hold every slot when the patch asks for its own: it
// starts at once all the same, and an install's script or a render's kinds
// are waited for alone.
TEST(ScannerOrder, WantedScriptsNeverWaitBehindOthers) {
    ASSERT_TRUE(stub().faust);
    TempFolder t, gates;
    const fs::path gate = gates.path() / "open";
    for (const char* name : {"A1", "A2", "A3"})
        t.write(std::string(name) + ".dsp", script(name, 0, gate));
    t.write("B.dsp", script("B", 0));
    t.write("Good.dsp", script("Good", 0));
    auto host = std::make_unique<Host>(stub_load(), [](std::string_view) { return std::nullopt; });
    host->refresh(t.path());
    ASSERT_TRUE(kel_testing::wait_until([&] { return compiles_begun(gate) == 3; }));
    EXPECT_EQ(note_of(*host, "Good.dsp"), "Good.dsp: compiling");

    // The playing patch asks for faust/Good: it compiles beside the three.
    auto good = std::async(std::launch::async, [&] { host->wait_for_kinds({"faust/Good"}); });
    ASSERT_TRUE(returns(good)) << "the wanted script waits behind the slow ones";
    EXPECT_EQ(note_of(*host, "Good.dsp"), "Good.dsp: Stub");
    EXPECT_EQ(note_of(*host, "B.dsp"), "B.dsp: compiling") << "a script nobody asked for ran";
    EXPECT_EQ(compiles_begun(gate), 3);
    // An install waits for its own script only, which goes first too.
    auto installed =
        std::async(std::launch::async, [&] { host->wait_for_compile_of(t.path() / "B.dsp"); });
    ASSERT_TRUE(returns(installed));
    EXPECT_NE(note_of(*host, "B.dsp"), "B.dsp: compiling");
    EXPECT_EQ(note_of(*host, "A1.dsp"), "A1.dsp: compiling");
    EXPECT_EQ(kel_testing::children_named("kel_faust_compile").size(), 3u);

    std::ofstream(gate) << "";
    host->wait_for_compiles();
    EXPECT_EQ(note_of(*host, "A3.dsp"), "A3.dsp: another file already makes faust/Stub");
    host->refresh(gates.path() / "none");
}

// A wait for a script's kind ends when it is stopped, before it began or
// from another thread while the compile goes on; the compile goes on.
TEST(ScannerOrder, AWaitForKindsEndsWhenItIsStopped) {
    ASSERT_TRUE(stub().faust);
    TempFolder t, gates;
    const fs::path gate = gates.path() / "open";
    t.write("Slow.dsp", script("Slow", 0, gate));
    Host host(stub_load(), [](std::string_view) { return std::nullopt; });
    host.refresh(t.path());
    ASSERT_TRUE(kel_testing::wait_until([&] { return compiles_begun(gate) == 1; }));
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "stopped before the wait" : "stopped during the wait");
        std::stop_source stop;
        if (before)
            stop.request_stop();
        auto waiting = std::async(std::launch::async,
                                  [&] { host.wait_for_kinds({"faust/Slow"}, stop.get_token()); });
        if (!before) {
            EXPECT_NE(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready)
                << "the wait didn't wait for the compile";
            stop.request_stop();
        }
        const bool ended = returns(waiting);
        if (!ended)
            std::ofstream(gate) << ""; // the compile ends, and the wait with it
        ASSERT_TRUE(ended) << "the wait goes on after it was stopped";
        EXPECT_EQ(note_of(host, "Slow.dsp"), "Slow.dsp: compiling");
    }
    std::ofstream(gate) << "";
    host.wait_for_compiles();
    EXPECT_EQ(note_of(host, "Slow.dsp"), "Slow.dsp: Stub");
    host.refresh(t.path() / "none");
}

// A script stopped by its deadline, or refused for the size of its
// instance, isn't compiled again at the next start until its text changes.
TEST(ScannerOrder, StoppedScriptsAreRememberedAcrossStarts) {
    ASSERT_TRUE(stub().faust);
    TempFolder data, t;
    const fs::path kept = data.path() / "faust_stopped.json";
    const fs::path spin = t.write("Spin.dsp", script("Spin", 10));
    t.write("Big.dsp", script("Big", 13));
    compiler::Options how = compiler::standard();
    how.limits.deadline = std::chrono::seconds(1);
    const auto start = [&] {
        auto host = std::make_unique<Host>(
            stub_load(), [](std::string_view) { return std::nullopt; }, how);
        host->keep_stopped_in(kept);
        host->refresh(t.path());
        return host;
    };
    const std::string spun =
        "Spin.dsp: Faust didn't finish compiling within 1 s" + std::string(try_again);
    const std::string big = "Big.dsp: its instance needs 1025 MiB of memory, more than the 64 MiB "
                            "a Faust module may have (one is made for each voice)" +
                            std::string(try_again);
    {
        auto first = start();
        first->wait_for_compiles();
        EXPECT_EQ(note_of(*first, "Spin.dsp"), spun);
        EXPECT_EQ(note_of(*first, "Big.dsp"), big);
        first->refresh(data.path() / "none");
    }
    // The next start knows them without compiling.
    {
        auto again = start();
        EXPECT_FALSE(again->compiling());
        EXPECT_EQ(note_of(*again, "Spin.dsp"), spun);
        EXPECT_EQ(note_of(*again, "Big.dsp"), big);
        // Changed, it compiles again.
        t.write("Spin.dsp", script("Spin", 0));
        fs::last_write_time(spin, fs::last_write_time(spin) + std::chrono::seconds(3));
        again->refresh(t.path());
        again->wait_for_compiles();
        EXPECT_EQ(note_of(*again, "Spin.dsp"), "Spin.dsp: Stub");
        again->refresh(data.path() / "none");
    }
    // A kept file that doesn't read is left aside: the scripts compile.
    std::ofstream(kept) << "{\"stopped\": [{\"hash\": 12}]}";
    auto fresh = start();
    EXPECT_TRUE(fresh->compiling());
    fresh->wait_for_compiles();
    EXPECT_EQ(note_of(*fresh, "Big.dsp"), big);
    fresh->refresh(data.path() / "none");
}

// The data this process holds (its data, heap and private mappings), in
// bytes, as its data limit counts it.
[[maybe_unused]] std::uint64_t data_in_use() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmData:"))
            return std::stoull(line.substr(7)) << 10;
    return 0;
}

// This process's data limit lowered (as `ulimit -d` or a service's settings
// would have set it), for the life of the object.
class LowerDataLimit {
public:
    explicit LowerDataLimit(std::uint64_t bytes) {
        ::getrlimit(RLIMIT_DATA, &before_);
        rlimit lower = before_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_DATA, &lower);
    }
    ~LowerDataLimit() { ::setrlimit(RLIMIT_DATA, &before_); }
    LowerDataLimit(const LowerDataLimit&) = delete;
    LowerDataLimit& operator=(const LowerDataLimit&) = delete;

private:
    rlimit before_{};
};

// A compile that runs out of memory under a limit lower than a compile's
// own, which whoever started the process set, says nothing about the
// script: its note names that limit, it isn't kept, and the next start,
// without the limit, compiles it again (and keeps its want of the memory a
// compile is given, with the libfaust that wanted it).
TEST(ScannerOrder, AWantOfMemoryUnderTheCallersLimitIsNotKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' builds leave the compile's memory unlimited";
#else
    ASSERT_TRUE(stub().faust);
    rlimit space{}, data{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &space), 0);
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &data), 0);
    if (space.rlim_max != RLIM_INFINITY || data.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "this process has a memory limit already";
    // Room for what the test's own threads take meanwhile.
    const std::uint64_t limit = ((data_in_use() >> 20) + 1024) << 20;
    const std::uint64_t own = compiler::Limits{}.memory;
    if (limit >= own)
        GTEST_SKIP() << "this process holds too much to be limited below a compile's memory";
    TempFolder kept_in, t;
    const fs::path kept = kept_in.path() / "faust_stopped.json";
    t.write("Greedy.dsp", script("Greedy", 12));
    const auto start = [&] {
        auto host =
            std::make_unique<Host>(stub_load(), [](std::string_view) { return std::nullopt; });
        host->keep_stopped_in(kept);
        host->refresh(t.path());
        host->wait_for_compiles();
        return host;
    };
    {
        const LowerDataLimit lowered(limit);
        auto limited = start();
        EXPECT_EQ(note_of(*limited, "Greedy.dsp"),
                  "Greedy.dsp: Faust ran out of memory: this process has a memory limit of " +
                      std::to_string(limit >> 20) + " MiB, below the " + std::to_string(own >> 20) +
                      " MiB a compile is given; it is tried again at the next start");
        limited->refresh(t.path() / "none");
    }
    EXPECT_TRUE(read_stopped(kept).empty());

    auto again = start();
    const std::string stub_named = "libfaust 0.0-stub (" + stub().faust->path().string() + ")";
    EXPECT_EQ(note_of(*again, "Greedy.dsp"),
              "Greedy.dsp: Faust needed more than " + std::to_string(own >> 20) +
                  " MiB of memory to compile it with " + stub_named + std::string(try_again));
    const std::vector<Stopped> stopped = read_stopped(kept);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].name, "Greedy");
    EXPECT_EQ(stopped[0].library, stub_named);
    again->refresh(t.path() / "none");
#endif
}

// Code that one libfaust wrote so that it doesn't hold together is refused
// naming that libfaust, and isn't kept past it: with the installed libfaust
// the same script compiles without an edit, as does one whose refusal of
// that kind an earlier version kept in the file. A crash of one libfaust is
// kept for that libfaust alone, naming it: the next start with it refuses the
// script unasked, one with the installed libfaust compiles it; crashes and
// want of memory an earlier version kept without their libfaust are left
// aside. A refusal for the script's own size is still kept.
TEST(ScannerOrder, AStopOfOneLibfaustIsNotKeptPastIt) {
    ASSERT_TRUE(stub().faust);
    if (!libfaust::Faust::load())
        GTEST_SKIP() << "libfaust isn't installed";
    TempFolder data, t;
    const fs::path kept = data.path() / "faust_stopped.json";
    t.write("Odd.dsp", script("Odd", 17));
    t.write("Big.dsp", script("Big", 13));
    t.write("Crash.dsp", script("Crash", 9));
    // Kept by an earlier version; with the stand-in they fail to compile,
    // which is never kept, so the file holds them as they were.
    const struct {
        std::string name;
        int mode;
        std::string note;
    } earlier[] = {
        {"Old", 17,
         "the Faust compiler's answer doesn't hold together: line 21: an instruction doesn't "
         "read"},
        {"OldCrash", 1, "the Faust compiler stopped (signal SIGSEGV)"},
        {"OldGreedy", 1, "Faust needed more than 3072 MiB of memory to compile it"},
    };
    for (const auto& e : earlier) {
        const std::string text = script(e.name, e.mode);
        t.write(e.name + ".dsp", text);
        ASSERT_EQ(add_stopped(kept, {rovivev::modules::faust::source_hash(text),
                                     kelplugin::fnv1a(text), e.name, e.note}),
                  std::nullopt);
    }
    const auto start = [&](Host::Load load) {
        auto host =
            std::make_unique<Host>(std::move(load), [](std::string_view) { return std::nullopt; });
        host->keep_stopped_in(kept);
        host->refresh(t.path());
        return host;
    };
    const std::string big = "Big.dsp: its instance needs 1025 MiB of memory, more than the 64 MiB "
                            "a Faust module may have (one is made for each voice)" +
                            std::string(try_again);
    const std::string stub_named = "libfaust 0.0-stub (" + stub().faust->path().string() + ")";
    const std::string crashed = "Crash.dsp: the Faust compiler stopped (signal SIGSEGV) with " +
                                stub_named + std::string(try_again);
    {
        auto with_stub = start(stub_load());
        with_stub->wait_for_compiles();
        EXPECT_EQ(note_of(*with_stub, "Odd.dsp"),
                  "Odd.dsp: the answer of " + stub_named +
                      " doesn't hold together: line 21: an instruction doesn't read");
        EXPECT_EQ(note_of(*with_stub, "Old.dsp"),
                  note_of(*with_stub, "Odd.dsp").replace(0, 3, "Old"));
        EXPECT_EQ(note_of(*with_stub, "Big.dsp"), big);
        EXPECT_EQ(note_of(*with_stub, "Crash.dsp"), crashed);
        for (const char* old : {"OldCrash", "OldGreedy"})
            EXPECT_EQ(note_of(*with_stub, std::string(old) + ".dsp"),
                      std::string(old) + ".dsp: Faust couldn't compile it");
        with_stub->refresh(data.path() / "none");
    }
    {
        // The same libfaust again: the crash is known before any compile.
        auto again = start(stub_load());
        EXPECT_EQ(note_of(*again, "Crash.dsp"), crashed);
        again->wait_for_compiles();
        again->refresh(data.path() / "none");
    }
    auto installed = start([] { return libfaust::Faust::load(); });
    installed->wait_for_compiles();
    for (const char* name : {"Odd", "Old", "Crash", "OldCrash", "OldGreedy"})
        EXPECT_EQ(note_of(*installed, std::string(name) + ".dsp"),
                  std::string(name) + ".dsp: " + name);
    EXPECT_EQ(note_of(*installed, "Big.dsp"), big);
    installed->refresh(data.path() / "none");
}

// A kind that plays, one of whose instances couldn't be made: its note says
// so instead of its name.
TEST(ScannerOrder, AScriptWhoseInstanceCantBeMadeSaysSo) {
    ASSERT_TRUE(stub().faust);
    TempFolder t;
    t.write("Fragile.dsp", script("Fragile", 20));
    Host host(stub_load(), [](std::string_view) { return std::nullopt; });
    host.refresh(t.path());
    host.wait_for_compiles();
    EXPECT_EQ(note_of(host, "Fragile.dsp"), "Fragile.dsp: Stub");
    EXPECT_TRUE(rovivev::registry::instantiate("faust/Stub", rovivev::Context(48000.0f)));
    EXPECT_FALSE(rovivev::registry::instantiate("faust/Stub", rovivev::Context(12345.0f)));
    EXPECT_EQ(note_of(host, "Fragile.dsp"),
              "Fragile.dsp: an instance couldn't be made: std::bad_alloc");
    host.refresh(t.path() / "none");
}

} // namespace
