// libfaust replaced by a small stand-in that counts what it is asked to do.

#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/libfaust.hpp"
#include "faust_host/script.hpp"
#include "faust_host/source_checks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::rooted_at;
using faust_host::testing::stub;
using faust_host::testing::Stub;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

// Stub's constructor reports neither a failed load nor a failed dlopen, so both show here first.
// Its dlopen uses RTLD_NOLOAD, which gives a handle only for a library already in the process, so
// a non-null handle also shows that load() opened this very copy.
TEST(Stub, LoadsAndBinds) {
    ASSERT_TRUE(stub().faust);
    ASSERT_TRUE(stub().handle);
    EXPECT_EQ(stub().faust->version(), "0.0-stub");
    // The fixture creates only lib under the root, so this path is worked out from the
    // installation's root and needn't exist.
    EXPECT_EQ(stub().faust->include(), stub().root.path() / "share/faust");
}

// A library that lacks one function must fail to load with an error that starts with its path and
// names that function.
TEST(Stub, MissingEntryPointClosesTheLibrary) {
    TempFolder root;
    const fs::path lib = root.path() / "lib/libfaust.so.2";
    fs::create_directories(lib.parent_path());
    fs::copy_file(FAUST_STUB_INCOMPLETE, lib);
    auto r = libfaust::Faust::load(rooted_at(root.path()));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(lib.string() + ": ")) << r.error();
    EXPECT_NE(r.error().find("computeCInterpreterDSPInstance"), std::string::npos) << r.error();
    // RTLD_NOLOAD opens nothing itself: null means that the failed load gave back its handle. The
    // folder is this test's own, so the shared stub, which stays open, can't be found in its
    // place.
    EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// For a program that no Script has taken over, whose factory would otherwise still be counted by
// expect_all_deleted. The library is called under LOCK, and the pointer is nulled so that p
// doesn't go on naming a deleted factory.
void drop(libfaust::Program& p) {
    std::lock_guard lock(libfaust::LOCK);
    stub().faust->fn().delete_factory(p.factory);
    p.factory = nullptr;
}

// The first two counters hold what is alive now, so call this once programs, kinds and modules are
// gone. The counters belong to the one shared library, so a leak in one test also fails later ones
// in the same process.
void expect_all_deleted() {
    EXPECT_EQ(stub().counter("stub_factories").load(), 0);
    EXPECT_EQ(stub().counter("stub_instances").load(), 0);
    EXPECT_EQ(stub().counter("stub_bad_deletes").load(), 0);
}

TEST(Stub, CompileOutcomes) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    struct Case {
        int mode;
        std::string error;
        bool remembered = false;
        bool of_libfaust = false;
    };
    // Errors put down to the library, rather than to the script, end with its version and path.
    const std::string with = " with libfaust 0.0-stub (" + s.faust->path().string() + ")";
    // Only the crash, mode 9, is both remembered and blamed on libfaust; the other rows rely on
    // the false defaults. Mode 2 expects exactly 4096 characters of message.
    const std::vector<Case> cases = {
        {1, "Faust couldn't compile it"},
        {2, std::string(4096, 'x')},
        {3, "Faust couldn't make an instance of it"},
        {9, "the Faust compiler stopped (signal SIGSEGV)" + with, true, true},
        {11, "Faust couldn't write what it compiled"},
    };
    for (const Case& c : cases) {
        auto r = s.faust->compile("S", in_mode(c.mode), s.root.path());
        ASSERT_FALSE(r) << c.mode;
        EXPECT_EQ(r.error().text, c.error);
        EXPECT_EQ(r.error().remember, c.remembered) << c.mode;
        EXPECT_EQ(r.error().of_libfaust, c.of_libfaust) << c.mode;
    }
    // Unlike the modes above, mode 4 compiles: no inputs, no outputs, and one control with a
    // single metadata pair.
    auto neg = s.faust->compile("S", in_mode(4), s.root.path());
    ASSERT_TRUE(neg) << neg.error().text;
    EXPECT_EQ(neg->inputs, 0u);
    EXPECT_EQ(neg->outputs, 0u);
    ASSERT_EQ(neg->controls.size(), 1u);
    EXPECT_EQ(neg->controls[0].meta, (libfaust::Meta{{"unit", "x"}}));
    drop(*neg);
    expect_all_deleted();
}

TEST(Stub, ACompileThatRunsOutOfMemoryIsStopped) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' builds leave the compile's memory unlimited";
#else
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    compiler::Options how = compiler::standard();
    // 256 << 20 is 268435456 bytes, the 256 MiB that the error text must name. The other limits
    // stay as standard() sets them.
    how.limits.memory = std::uint64_t{256} << 20;
    // Stays false, so the stop can't come from a cancellation.
    const std::atomic<bool> never{false};
    auto r = s.faust->compile("S", in_mode(12), s.root.path(), how, never);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Faust needed more than 256 MiB of memory to compile it with "
                              "libfaust 0.0-stub (" +
                                  s.faust->path().string() + ")");
    EXPECT_TRUE(r.error().remember);
    EXPECT_TRUE(r.error().of_libfaust);
#endif
}

TEST(Stub, ACompileThatNeverEndsIsStoppedAtItsDeadlineOrWhenCancelled) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    compiler::Options how = compiler::standard();
    // Mode 10 doesn't finish by itself, so the first compile ends by this deadline and its text
    // gives the same 1 s.
    how.limits.deadline = std::chrono::seconds(1);
    std::atomic<bool> cancelled{false};
    auto late = s.faust->compile("S", in_mode(10), s.root.path(), how, cancelled);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().text, "Faust didn't finish compiling within 1 s");
    // Running out of time is remembered against the script, while the cancelled compile below
    // isn't, since a cancellation says nothing about the script.
    EXPECT_TRUE(late.error().remember);

    // Cancelled from another thread while it runs.
    how.limits.deadline = std::chrono::seconds(600);
    // The 100 ms let the compile get under way first. With the deadline now 600 s off, only the
    // flag can end it soon; if it were ignored, the test would run for ten minutes and then fail
    // on error().cancelled.
    std::thread cancel([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelled = true;
    });
    auto stopped = s.faust->compile("S", in_mode(10), s.root.path(), how, cancelled);
    // Joined before the assertions: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the process.
    cancel.join();
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().cancelled);
    EXPECT_FALSE(stopped.error().remember);
    expect_all_deleted();
}

TEST(Stub, WhatTheCompilerBuiltDecides) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    struct Case {
        int mode;
        std::string error; // of the compile, or of making the kind
    };
    const std::vector<Case> cases = {
        {5, "soundfiles aren't supported"}, // reported by the C++ walk only
        {8, "soundfiles aren't supported"}, // reported by the description only
        {6, std::string(faust_host::outside_folders)},
        {7, "Faust didn't say which files it read"},
    };
    // A refusal may come from compile() or, if that succeeds, from Script::make; the table accepts
    // either as long as the text matches. Programs that make() refuses have been moved into it, so
    // the count at the end also checks that their factories were deleted.
    for (const Case& c : cases) {
        auto program = s.faust->compile("S", in_mode(c.mode), s.root.path());
        if (!program) {
            EXPECT_EQ(program.error().text, c.error) << c.mode;
            continue;
        }
        auto kind = script::Script::make(s.faust, std::move(*program), "S");
        ASSERT_FALSE(kind) << c.mode;
        EXPECT_EQ(kind.error(), c.error) << c.mode;
    }
    // The plain mode as a contrast: it compiles and counts no soundfiles.
    auto plain = s.faust->compile("S", in_mode(0), s.root.path());
    ASSERT_TRUE(plain) << plain.error().text;
    EXPECT_EQ(plain->soundfiles, 0u);
    drop(*plain);
    expect_all_deleted();
}

// Four threads compile, make kinds and create modules at once, then the counters tell whether
// calls into the library overlapped and whether each factory and instance was deleted.
TEST(Stub, ThreadsNeverOverlapInsideTheLibraryAndDeleteEverythingOnce) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    auto first = s.faust->compile("S", in_mode(0), s.root.path());
    ASSERT_TRUE(first) << first.error().text;
    auto kind = script::Script::make(s.faust, std::move(*first), "S");
    ASSERT_TRUE(kind) << kind.error();
    std::shared_ptr<const script::Script> shared = kind.value();

    // Each thread makes 5 programs and 5 * 4 * 2 = 40 modules, so 20 programs and 160 modules in
    // all. The lambda holds a share of the kind by value, which goes when its thread is done.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s, shared] {
            for (int i = 0; i < 5; ++i) {
                auto p = s.faust->compile("S", in_mode(0), s.root.path());
                // The new kind lives only for this statement, so its factory is deleted while
                // other threads are compiling and creating.
                if (p)
                    auto dropped = script::Script::make(s.faust, std::move(*p), "S");
                // Two modules of one kind are alive together in each pass and are destroyed at its
                // end, b before a.
                for (int j = 0; j < 4; ++j) {
                    auto a = shared->create(rovivev::Context(48000.0f));
                    auto b = shared->create(rovivev::Context(48000.0f));
                }
            }
        });
    for (auto& t : threads)
        t.join();
    {
        auto m = shared->create(rovivev::Context(48000.0f));
        ASSERT_TRUE(m);
        // The threads' shares are gone by now, so after this line and the next one nothing but m
        // keeps the factory alive, and it must still play.
        shared.reset();
        kind = rovivev::fail(std::string()); // the kind's last share is the module's now
        std::array<float, 1> in{0.5f}, out{};
        m->set_param(0, 3.0f);
        m->tick(in, out, rovivev::Context(48000.0f));
        // The input 0.5 times the knob's 3.0 gives 1.5.
        EXPECT_FLOAT_EQ(out[0], 1.5f);
        // Just the first program's factory is left; those of the 20 made in the threads are
        // deleted already.
        EXPECT_EQ(s.counter("stub_factories").load(), 1);
    }
    // The highest number of threads ever inside the library at one time, so a single overlap
    // anywhere above would leave it at 2 or more.
    EXPECT_EQ(s.counter("stub_most_inside").load(), 1);
    expect_all_deleted();
}

} // namespace

namespace {

// Instances too large for a script are refused before the host reads them,
// and remembered as a stopped compile is; answers whose bitcode doesn't agree
// with what the compile program found are refused too, naming the libfaust
// that wrote them, and not remembered (another may write that script's code
// whole); an instance the host can't have the memory for costs only its
// script. Code of a file version the host
// can't check, or under a header it can't read, is refused, not remembered,
// with a note that names the library, and no instance of it is made on either
// side.
TEST(Stub, HugeInstancesAndForgedAnswersNeverReachTheReader) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    const std::string named = "libfaust 0.0-stub (" + s.faust->path().string() + ")";
    const std::string bad = "the answer of " + named + " doesn't hold together: ";
    struct Case {
        int mode;
        std::string error;
        bool remembered = true;
    };
    // Rows without a flag take the default and are remembered: only the two whose instance is over
    // the 64 MiB limit.
    const std::vector<Case> cases = {
        {13, "its instance needs 1025 MiB of memory, more than the 64 MiB a Faust module may have "
             "(one is made for each voice)"},
        {14, "its instance needs more memory than Faust can count, more than the 64 MiB a Faust "
             "module may have (one is made for each voice)"},
        {15, bad + "it says inputs 1000000, the instance made 1", false},
        {16, bad + "line 15: a control's cell lies outside the instance", false},
        {17, bad + "line 21: an instruction doesn't read", false},
        {18, bad + "line 30: instruction kStoreReal reaches outside the instance", false},
        {19, "Faust couldn't make an instance of it: std::bad_alloc", false},
        {21,
         named +
             " writes file version 9 of the interpreter's code, which the host can't check; it "
             "plays only file version 8, which libfaust 2.54 and 2.83 write (set FAUST to choose "
             "another libfaust)",
         false},
        // A newer libfaust's header, with a line more: the same note, saying
        // what it found.
        {23,
         named + " writes file version 9 of the interpreter's code with a header the host can't "
                 "read (line 8 is \"precision single\", where it expects \"inputs \u2026 outputs "
                 "\u2026\"); it plays only file version 8, which libfaust 2.54 and 2.83 write (set "
                 "FAUST to choose another libfaust)",
         false},
    };
    // The counter runs on from earlier tests, so only its growth is compared.
    const int read_before = s.counter("stub_reads").load();
    for (const Case& c : cases) {
        auto r = s.faust->compile("S", in_mode(c.mode), s.root.path());
        ASSERT_FALSE(r) << c.mode;
        EXPECT_EQ(r.error().text, c.error) << c.mode;
        EXPECT_EQ(r.error().remember, c.remembered) << c.mode;
    }
    // Only the answer that held together was read.
    EXPECT_EQ(s.counter("stub_reads").load(), read_before + 1);
    expect_all_deleted();
}

TEST(Stub, AnInstanceThatCantBeInitialisedIsLeftOutWithItsScriptsNote) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    auto program = s.faust->compile("S", in_mode(20), s.root.path());
    ASSERT_TRUE(program) << program.error().text;
    auto kind = script::Script::make(s.faust, std::move(*program), "S");
    ASSERT_TRUE(kind) << kind.error();
    EXPECT_TRUE(kind.value()->create(rovivev::Context(48000.0f)));
    EXPECT_FALSE(kind.value()->trouble());
    EXPECT_FALSE(kind.value()->create(rovivev::Context(12345.0f)));
    EXPECT_EQ(kind.value()->trouble(), "an instance couldn't be made: std::bad_alloc");
    // Overwriting the result releases the Script, and its factory with it, before the count.
    kind = rovivev::fail(std::string());
    expect_all_deleted();
}

} // namespace
